#include "image/tiles/TileEncodeJobs.h"

#include <algorithm>
#include <optional>

#include "foundation/jobs/JobSystem.h"
#include "image/tiles/TileFileWriter.h"

namespace talvo::image {
namespace {

// Helpers run in the queue the tile jobs use.
constexpr int32_t kHelperJobPriority = 1;

}  // namespace

void TileEncodeBatch::RunTasks(TileEncoder* encoder) {
    std::optional<TileEncoder> own;
    for (size_t i = next_.fetch_add(1); i < tasks_.size(); i = next_.fetch_add(1)) {
        if (encoder == nullptr) encoder = &own.emplace(format_, option_);
        const TileEncodeTask& task = tasks_[i];
        const bool ok = encoder->Write(task.path, task.stride, task.firstPixel, channels_, task.width, task.height);
        {
            std::lock_guard lock(mutex_);
            done_ += 1;
            if (!ok && (firstFailed_ < 0 || static_cast<int32_t>(i) < firstFailed_)) firstFailed_ = static_cast<int32_t>(i);
        }
        finished_.notify_all();
    }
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
                                                    ImageFileFormat format, int32_t option, int32_t helpers) {
    if (tasks.empty()) return nullptr;
    const auto count = static_cast<int32_t>(tasks.size());
    auto batch = std::make_shared<TileEncodeBatch>(std::move(tasks), channels, format, option);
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
