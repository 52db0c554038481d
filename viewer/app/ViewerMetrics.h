#pragma once
// The usage events the viewer sends while a document opens and loads. Every one goes to the metrics
// handler the host installed (none: dropped) under the category "machine", with its fields in a
// fixed order.

#include <string>
#include <vector>

#include "foundation/clock/Clock.h"
#include "foundation/metrics/Metrics.h"

namespace talvo::viewer {

inline constexpr const char* kMetricCategory = "machine";

// Measures one loading stage with the engine clock (milliseconds) and sends its span when it
// finishes. Start and end are -1 until set.
class LoadingTimer {
public:
    explicit LoadingTimer(std::string status, const IClock& clock = SystemClock());

    void Reset() { start_ = -1.0; }
    void Start() { start_ = clock_->NowMs(); }
    // Sends the span form of "loading_status".
    void Finish();
    double Elapsed() const { return end_ - start_; }

    const std::string& GetStatus() const { return status_; }
    double GetStart() const { return start_; }
    double GetEnd() const { return end_; }

private:
    std::string status_;
    const IClock* clock_;
    double start_ = -1.0;
    double end_ = -1.0;
};

// The point form of "loading_status", stamped now.
void SendLoadingStatus(const std::string& status, const IClock& clock = SystemClock());
// "download_stats" with the time the downloads took.
void SendDownloadStats(double durationMs);
// "youtube_thumbnail_download": how the download of a video's thumbnail went.
void SendYoutubeThumbnailDownload(const std::string& url, bool success);

// A handler for hosts without a usage service: every event becomes one DEBUG line of the log,
// "Metric <name> (<category>): <field>=<value>, ...".
MetricsHandler LogMetricsHandler();

}  // namespace talvo::viewer
