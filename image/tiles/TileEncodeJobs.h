#pragma once
// Encoding and writing a batch of tiles (a row of tiles, or a whole level) on job-system workers
// while the caller goes on, then on the caller's thread too (see SharedTasks): a batch finishes
// even when no worker is free. A tile whose file is there and sound is kept; each task checks its
// own file, so that the thread feeding the batches does no file work.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/jobs/SharedTasks.h"
#include "foundation/path/Path.h"
#include "image/data/ImageTypes.h"

namespace talvo::image {

class TileEncoder;

struct TileEncodeTask {
    Path path;
    const uint8_t* firstPixel = nullptr;  // must stay valid until FinishEncodingTiles returns
    int32_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Set by the task: the file was written rather than kept (read it after FinishEncodingTiles).
    bool written = false;
};
using TileEncodeTasks = std::shared_ptr<std::vector<TileEncodeTask>>;

// The encoders of the threads that write tiles, kept from batch to batch so that their buffers
// are reused.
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

// Hands the tiles to up to `helpers` job-system workers, which start on them at once; null when
// there are none.
std::shared_ptr<SharedTaskBatch> StartEncodingTiles(const TileEncodeTasks& tasks, int32_t channels,
                                                    const std::shared_ptr<TileEncoderPool>& encoders, int32_t helpers);
// Writes what no worker took on this thread and waits for the rest; returns the index of the
// first task that failed, or -1. Until then the tasks' pixels must stay where they are.
int32_t FinishEncodingTiles(SharedTaskBatch* batch);

}  // namespace talvo::image
