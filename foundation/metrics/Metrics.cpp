/*
 * Keeps the host's metrics handler in a function-local static and forwards each metric to it; with
 * no handler installed, a metric is dropped.
 */
#include "foundation/metrics/Metrics.h"

#include <utility>

namespace talvo {
namespace {

MetricsHandler& InstalledHandler() {
    static MetricsHandler handler;
    return handler;
}

}  // namespace

MetricsHandler SetMetricsHandler(MetricsHandler handler) {
    return std::exchange(InstalledHandler(), std::move(handler));
}

void SendMetric(const std::string& name, const std::string& kind, const std::vector<MetricField>& fields) {
    // An empty std::function tests false, so nothing is called.
    if (const MetricsHandler& handler = InstalledHandler()) handler(name, kind, fields);
}

}  // namespace talvo
