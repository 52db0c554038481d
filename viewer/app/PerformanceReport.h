#pragma once
// Frame times of the viewer, summarised every 2048 frames (and once more at shutdown) into one
// "report_performance" event. Recording a frame is two stores into fixed arrays.

#include <array>
#include <cstdint>

namespace talvo::viewer {

class PerformanceReport {
public:
    static constexpr int32_t kCapacity = 2048;

    void Clear() { count_ = 0; }
    // `valid`: the frame before drew the scene. True when this sample took the last free slot.
    bool AddSample(double frameMilliseconds, bool valid);
    // Sends the summary of the stored samples, if any, and empties the recorder.
    void Report();

    int32_t GetCount() const { return count_; }

private:
    std::array<double, kCapacity> samples_{};
    std::array<uint8_t, kCapacity> valid_{};
    int32_t count_ = 0;
};

}  // namespace talvo::viewer
