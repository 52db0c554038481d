/*
 * Tracks which frames the GPU has finished without blocking. BeginFrame places the fence for the
 * frame that ended last. EndFrame polls every live fence and records the newest frame whose fence
 * signalled. Fence slots are reused from a pool that grows only when every entry is busy.
 */
#include "render/backend/FrameTracker.h"

#include <algorithm>

namespace talvo::render {

FrameTracker::~FrameTracker() { Reset(); }

void FrameTracker::BeginFrame(int32_t frame) {
    if (unfencedFrame_ >= 0) {
        PlaceFence(unfencedFrame_);
        unfencedFrame_ = -1;
    }
    currentFrame_ = frame;
}

void FrameTracker::EndFrame() {
    for (Entry& entry : entries_) {
        if (entry.frame < 0) {
            continue;
        }
        const FenceSource::Status status = source_.Poll(entry.fence);
        if (status == FenceSource::Status::Failed) {
            return;
        }
        if (status == FenceSource::Status::Signalled) {
            // Pool order is not frame order, so taking the maximum keeps the completed frame from
            // moving backwards.
            completedFrame_ = std::max(completedFrame_, entry.frame);
            source_.Delete(entry.fence);
            entry = Entry{};
        }
    }
    if (currentFrame_ >= 0) {
        unfencedFrame_ = currentFrame_;
    }
}

void FrameTracker::Reset() {
    for (Entry& entry : entries_) {
        if (entry.fence != nullptr) {
            source_.Delete(entry.fence);
        }
    }
    entries_.clear();
    unfencedFrame_ = -1;
}

void FrameTracker::PlaceFence(int32_t frame) {
    const FenceSource::Fence fence = source_.Place();
    // A frame left without a fence is only passed over once a later frame's fence signals.
    if (fence == nullptr) {
        return;
    }
    // A slot freed by EndFrame is reused before the pool grows.
    auto free = std::find_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.frame < 0; });
    if (free == entries_.end()) {
        free = entries_.insert(entries_.end(), Entry{});
    }
    free->fence = fence;
    free->frame = frame;
}

}  // namespace talvo::render
