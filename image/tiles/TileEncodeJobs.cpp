/*
 * Runs a batch of tile-writing tasks through shared tasks. Each task skips a file that is already
 * sound and otherwise encodes with an encoder borrowed from a pool shared by all writing threads.
 * Encoders go back to the pool after each tile, so their buffers serve later tiles and batches.
 */
#include "image/tiles/TileEncodeJobs.h"

#include "foundation/jobs/JobInputDescription.h"
#include "foundation/log/Log.h"
#include "image/tiles/TileFileWriter.h"
#include "image/tiles/TileFiles.h"

namespace talvo::image {
namespace {

// Tiles are written in the queue the tile jobs use; the pyramid's resampling goes first.
constexpr int32_t kTileJobPriority = 1;

}  // namespace

TileEncoderPool::~TileEncoderPool() = default;

std::unique_ptr<TileEncoder> TileEncoderPool::Take() {
    {
        std::lock_guard lock(mutex_);
        // The lock covers only the free list; a new encoder is built after the lock is released,
        // so threads do not wait on construction.
        if (!free_.empty()) {
            std::unique_ptr<TileEncoder> encoder = std::move(free_.back());
            free_.pop_back();
            return encoder;
        }
    }
    return std::make_unique<TileEncoder>(format_, option_);
}

void TileEncoderPool::Give(std::unique_ptr<TileEncoder> encoder) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(encoder));
}

std::shared_ptr<SharedTaskBatch> StartEncodingTiles(const TileEncodeTasks& tasks, int32_t channels,
                                                    const std::shared_ptr<TileEncoderPool>& encoders, int32_t helpers) {
    if (!tasks || tasks->empty()) return nullptr;
    JobInputDescription description = DescribeFilePath(tasks->front().path);
    return StartSharedTasks(
        tasks->size(),
        [tasks, channels, encoders](size_t index) {
            TileEncodeTask& task = (*tasks)[index];
            const TileFileState state = CheckTileFile(task.path, task.width, task.height);
            if (state == TileFileState::Sound) return true;
            if (state == TileFileState::Damaged) {
                log::Warn("StartEncodingTiles: tile file '%s' is damaged; writing it again", task.path);
            }
            // The flag is set before the write, so a tile whose write fails still reads as
            // written.
            task.written = true;
            std::unique_ptr<TileEncoder> encoder = encoders->Take();
            const bool ok =
                encoder->Write(task.path, task.stride, task.firstPixel, channels, task.width, task.height);
            encoders->Give(std::move(encoder));
            return ok;
        },
        helpers, kTileJobPriority, std::move(description));
}

int32_t FinishEncodingTiles(SharedTaskBatch* batch) {
    return FinishSharedTasks(batch);
}

}  // namespace talvo::image
