#pragma once
// Encoding and writing a batch of tiles (a row of tiles, or a whole level) on the calling thread
// and on job-system workers at once. The caller takes part and then waits only for the tiles
// that workers have already started, so the batch finishes even when no worker is free.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/jobs/JobInputDescription.h"
#include "foundation/path/Path.h"
#include "image/data/ImageTypes.h"

namespace talvo::image {

class TileEncoder;

struct TileEncodeTask {
    Path path;
    const uint8_t* firstPixel = nullptr;  // must stay valid until EncodeTiles returns
    int32_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Shared by the caller and the helper jobs of one batch.
class TileEncodeBatch {
public:
    TileEncodeBatch(std::vector<TileEncodeTask> tasks, int32_t channels, ImageFileFormat format, int32_t option)
        : tasks_(std::move(tasks)), channels_(channels), format_(format), option_(option) {}

    // Runs tasks nobody has taken until none is left; `encoder` is made on first need when null.
    void RunTasks(TileEncoder* encoder);
    // Waits until every taken task is done; returns the index of the first that failed, or -1.
    int32_t Wait();
    bool HasUntakenTasks() const { return next_.load() < tasks_.size(); }
    const std::vector<TileEncodeTask>& GetTasks() const { return tasks_; }

private:
    std::vector<TileEncodeTask> tasks_;
    int32_t channels_;
    ImageFileFormat format_;
    int32_t option_;
    std::atomic<size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable finished_;
    size_t done_ = 0;
    int32_t firstFailed_ = -1;
};

struct TileEncodeJob {
    using Input = std::shared_ptr<TileEncodeBatch>;
    using Result = bool;
    static constexpr const char* kName = "TileEncodeJob";

    static Result Execute(Input batch, const std::atomic<bool>& cancelled);
    static JobInputDescription Describe(const Input& batch);
};

// Writes the tiles with up to `helpers` job-system workers helping `encoder`'s thread; returns
// the index of the first task that failed, or -1.
int32_t EncodeTiles(std::vector<TileEncodeTask> tasks, int32_t channels, TileEncoder& encoder, ImageFileFormat format,
                    int32_t option, int32_t helpers);

}  // namespace talvo::image
