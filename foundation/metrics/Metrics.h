#pragma once
// Usage metrics: the host installs a handler that sends them on; without one they go nowhere.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace talvo {

struct MetricField {
    std::string name;
    std::variant<std::string, bool, int32_t, double> value;
};

using MetricsHandler =
    std::function<void(const std::string& name, const std::string& kind, const std::vector<MetricField>& fields)>;

// Installs (or, with an empty handler, removes) the host's handler; returns the previous one.
MetricsHandler SetMetricsHandler(MetricsHandler handler);
void SendMetric(const std::string& name, const std::string& kind, const std::vector<MetricField>& fields);

}  // namespace talvo
