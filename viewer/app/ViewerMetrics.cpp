/*
 * Sends the viewer's loading and download usage events through SendMetric under kMetricCategory,
 * and supplies a handler that logs events instead. A LoadingTimer sends the span of its stage;
 * SendLoadingStatus sends a single time stamp.
 */
#include "viewer/app/ViewerMetrics.h"

#include <sstream>
#include <utility>

#include "foundation/log/Log.h"

namespace talvo::viewer {

LoadingTimer::LoadingTimer(std::string status, const IClock& clock) : status_(std::move(status)), clock_(&clock) {}

void LoadingTimer::Finish() {
    // If Start was not called since the last Reset, chrono_start goes out as -1.
    end_ = clock_->NowMs();
    SendMetric("loading_status", kMetricCategory,
               {{"status", status_}, {"chrono_start", start_}, {"chrono_end", end_}, {"table", std::string("loading_time")}});
}

void SendLoadingStatus(const std::string& status, const IClock& clock) {
    SendMetric("loading_status", kMetricCategory,
               {{"status", status}, {"chrono_now", clock.NowMs()}, {"table", std::string("loading_time")}});
}

void SendDownloadStats(double durationMs) {
    SendMetric("download_stats", kMetricCategory, {{"download_time_duration", durationMs}});
}

void SendYoutubeThumbnailDownload(const std::string& url, bool success) {
    SendMetric("youtube_thumbnail_download", kMetricCategory, {{"url", url}, {"success", success}});
}

MetricsHandler LogMetricsHandler() {
    return [](const std::string& name, const std::string& category, const std::vector<MetricField>& fields) {
        std::ostringstream text;
        for (size_t i = 0; i < fields.size(); ++i) {
            // Example: fields status "x" and success true are written as status="x", success=true.
            text << (i == 0 ? "" : ", ") << fields[i].name << '=';
            std::visit(
                [&text](const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    // Each field is printed according to the type it holds: strings in quotes,
                    // bools as words, and numbers through the stream.
                    if constexpr (std::is_same_v<T, std::string>) {
                        text << '"' << value << '"';
                    } else if constexpr (std::is_same_v<T, bool>) {
                        text << (value ? "true" : "false");
                    } else {
                        text << value;
                    }
                },
                fields[i].value);
        }
        log::Debug("Metric %s (%s): %s", name, category, text.str());
    };
}

}  // namespace talvo::viewer
