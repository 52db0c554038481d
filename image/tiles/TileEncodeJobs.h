#pragma once
// Encoding and writing a batch of tiles (a row of tiles, or a whole level) on job-system workers
// while the caller goes on, then on the caller's thread too: when it finishes the batch, it
// writes the tiles no worker has taken and waits only for those already started, so a batch
// finishes even when no worker is free.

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

// The encoders helpers borrow, kept from batch to batch so that their buffers are reused.
class TileEncoderPool {
public:
    TileEncoderPool(ImageFileFormat format, int32_t option) : format_(format), option_(option) {}
    ~TileEncoderPool();

    std::unique_ptr<TileEncoder> Take();
    void Give(std::unique_ptr<TileEncoder> encoder);

private:
    ImageFileFormat format_;
    int32_t option_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<TileEncoder>> free_;
};

// Shared by the caller and the helper jobs of one batch.
class TileEncodeBatch {
public:
    TileEncodeBatch(std::vector<TileEncodeTask> tasks, int32_t channels, std::shared_ptr<TileEncoderPool> encoders)
        : tasks_(std::move(tasks)), channels_(channels), encoders_(std::move(encoders)) {}

    // Runs tasks nobody has taken until none is left; when `encoder` is null, one is borrowed
    // from the pool on first need.
    void RunTasks(TileEncoder* encoder);
    // Waits until every taken task is done; returns the index of the first that failed, or -1.
    int32_t Wait();
    bool HasUntakenTasks() const { return next_.load() < tasks_.size(); }
    const std::vector<TileEncodeTask>& GetTasks() const { return tasks_; }

private:
    std::vector<TileEncodeTask> tasks_;
    int32_t channels_;
    std::shared_ptr<TileEncoderPool> encoders_;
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

// Hands the tiles to up to `helpers` job-system workers, which start on them at once; null when
// there are none.
std::shared_ptr<TileEncodeBatch> StartEncodingTiles(std::vector<TileEncodeTask> tasks, int32_t channels,
                                                    const std::shared_ptr<TileEncoderPool>& encoders, int32_t helpers);
// Writes what no worker took on `encoder`'s thread and waits for the rest; returns the index of
// the first task that failed, or -1. Until then the tasks' pixels must stay where they are.
int32_t FinishEncodingTiles(TileEncodeBatch* batch, TileEncoder& encoder);

}  // namespace talvo::image
