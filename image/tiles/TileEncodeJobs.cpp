#include "image/tiles/TileEncodeJobs.h"

#include <algorithm>

#include "foundation/jobs/JobSystem.h"
#include "image/tiles/TileFileWriter.h"

namespace talvo::image {
namespace {

// Helpers run in the queue the tile jobs use.
constexpr int32_t kHelperJobPriority = 1;

}  // namespace

TileEncoderPool::~TileEncoderPool() = default;

std::unique_ptr<TileEncoder> TileEncoderPool::Take() {
    {
        std::lock_guard lock(mutex_);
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

void TileEncodeBatch::RunTasks(TileEncoder* encoder) {
    std::unique_ptr<TileEncoder> borrowed;
    for (size_t i = next_.fetch_add(1); i < tasks_.size(); i = next_.fetch_add(1)) {
        if (encoder == nullptr) {
            borrowed = encoders_->Take();
            encoder = borrowed.get();
        }
        const TileEncodeTask& task = tasks_[i];
        const bool ok = encoder->Write(task.path, task.stride, task.firstPixel, channels_, task.width, task.height);
        {
            std::lock_guard lock(mutex_);
            done_ += 1;
            if (!ok && (firstFailed_ < 0 || static_cast<int32_t>(i) < firstFailed_)) firstFailed_ = static_cast<int32_t>(i);
        }
        finished_.notify_all();
    }
    if (borrowed) encoders_->Give(std::move(borrowed));
}

int32_t TileEncodeBatch::Wait() {
    std::unique_lock lock(mutex_);
    // Every task is taken by now (the caller ran out of them), so each one finishes.
    finished_.wait(lock, [this] { return done_ == tasks_.size(); });
    return firstFailed_;
}

TileEncodeJob::Result TileEncodeJob::Execute(Input batch, const std::atomic<bool>&) {
    // Never stopped half-way: the batch's caller waits for every tile a helper took.
    batch->RunTasks(nullptr);
    return true;
}

JobInputDescription TileEncodeJob::Describe(const Input& batch) {
    return batch->GetTasks().empty() ? JobInputDescription{} : DescribeFilePath(batch->GetTasks().front().path);
}

std::shared_ptr<TileEncodeBatch> StartEncodingTiles(std::vector<TileEncodeTask> tasks, int32_t channels,
                                                    const std::shared_ptr<TileEncoderPool>& encoders, int32_t helpers) {
    if (tasks.empty()) return nullptr;
    const auto count = static_cast<int32_t>(tasks.size());
    auto batch = std::make_shared<TileEncodeBatch>(std::move(tasks), channels, encoders);
    IJobSystem* jobs = helpers > 0 ? JobSystem::Get() : nullptr;
    if (jobs != nullptr) {
        const int32_t queue = jobs->GetDefaultJobQueue(kHelperJobPriority);
        for (int32_t h = 0; h < std::min(helpers, count); ++h) {
            // Owned by the job system alone: a helper that starts late finds nothing to do.
            (void)jobs->Add<TileEncodeJob>(queue, batch, [](int32_t, bool) {}).Release();
        }
    }
    return batch;
}

int32_t FinishEncodingTiles(TileEncodeBatch* batch, TileEncoder& encoder) {
    if (batch == nullptr) return -1;
    batch->RunTasks(&encoder);
    return batch->Wait();
}

}  // namespace talvo::image
