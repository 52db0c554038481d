#pragma once
// Knows which frames the GPU has finished, without ever waiting: one fence per frame, polled at the
// end of each following frame. GPU memory that a frame used may be written again once that frame is
// reported complete.
//
// The fence for frame N goes in when frame N + 1 begins, after every pass of frame N (and its
// present) has been issued. Placing it at the end of frame N's recording instead would put it in
// front of frame N's passes, which run after that point, and report the frame finished while the
// GPU may still read its memory.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvo::render {

// The API's fences.
class FenceSource {
public:
    enum class Status { Pending, Signalled, Failed };
    using Fence = void*;

    virtual ~FenceSource() = default;
    // A fence after all work issued so far; null on failure (logged by the source).
    virtual Fence Place() = 0;
    // Never waits; Failed is logged by the source.
    virtual Status Poll(Fence fence) = 0;
    virtual void Delete(Fence fence) = 0;
};

class FrameTracker {
public:
    explicit FrameTracker(FenceSource& source) : source_(source) {}
    ~FrameTracker();
    FrameTracker(const FrameTracker&) = delete;
    FrameTracker& operator=(const FrameTracker&) = delete;

    // Fences the frame that ended, then makes `frame` current.
    void BeginFrame(int32_t frame);
    // Harvests the fences that signalled; the current frame is fenced when the next one begins.
    void EndFrame();
    // Drops every fence (they belong to a lost device); frame numbers are kept.
    void Reset();

    int32_t GetCurrentFrame() const { return currentFrame_; }
    int32_t GetCompletedFrame() const { return completedFrame_; }
    // Entries in the fence pool, in flight or free.
    size_t GetPoolSize() const { return entries_.size(); }

private:
    struct Entry {
        FenceSource::Fence fence = nullptr;
        int32_t frame = -1;  // -1: free
    };

    void PlaceFence(int32_t frame);

    FenceSource& source_;
    std::vector<Entry> entries_;
    int32_t currentFrame_ = -1;
    int32_t completedFrame_ = -1;
    int32_t unfencedFrame_ = -1;
};

}  // namespace talvo::render
