#pragma once
// Installs a metrics handler that keeps every event it is sent, for as long as it lives.

#include <string>
#include <utility>
#include <vector>

#include "foundation/metrics/Metrics.h"

namespace talvo::viewer::testing {

struct RecordedMetric {
    std::string name;
    std::string category;
    std::vector<MetricField> fields;

    // The field's value of type T; fails the test when it is missing or of another kind.
    template <class T>
    T Get(const std::string& field) const {
        for (const MetricField& f : fields) {
            if (f.name == field && std::holds_alternative<T>(f.value)) return std::get<T>(f.value);
        }
        ADD_FAILURE() << name << " has no field " << field << " of the kind asked for";
        return T{};
    }
    std::vector<std::string> FieldNames() const {
        std::vector<std::string> names;
        for (const MetricField& f : fields) names.push_back(f.name);
        return names;
    }
};

class RecordingMetrics {
public:
    RecordingMetrics() {
        previous_ = SetMetricsHandler([this](const std::string& name, const std::string& category,
                                             const std::vector<MetricField>& fields) {
            events.push_back({name, category, fields});
        });
    }
    ~RecordingMetrics() { SetMetricsHandler(std::move(previous_)); }
    RecordingMetrics(const RecordingMetrics&) = delete;
    RecordingMetrics& operator=(const RecordingMetrics&) = delete;

    // "name" or "loading_status:<status>" for each event, in order.
    std::vector<std::string> Sequence() const {
        std::vector<std::string> out;
        for (const RecordedMetric& e : events) {
            out.push_back(e.name == "loading_status" ? e.name + ":" + e.Get<std::string>("status") : e.name);
        }
        return out;
    }

    std::vector<RecordedMetric> events;

private:
    MetricsHandler previous_;
};

}  // namespace talvo::viewer::testing
