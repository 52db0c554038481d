#pragma once
// The decoded frames waiting for the player: a ring of five entries, so at most four queued (one
// slot tells full from empty), filled by the decoding thread and emptied by the player's thread.
// Each position is written by one side only and lies on its own cache line.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "media/video/MediaSource.h"

namespace talvo::media {

struct VideoQueueEntry {
    std::unique_ptr<VideoFrame> frame;  // null at the end of the stream or after a failed read
    SampleFlags flags = SampleFlags::None;  // of the read
    uint32_t seekNumber = 0;  // the seek the frame was decoded after
};

class VideoFrameQueue {
public:
    static constexpr uint32_t kCapacity = 5;

    uint32_t FreeSlots() const {
        const uint32_t write = write_.load(std::memory_order_relaxed);
        const uint32_t read = read_.load(std::memory_order_acquire);
        return kCapacity - 1 - (write + kCapacity - read) % kCapacity;
    }
    // Producer: false when full.
    bool Push(VideoQueueEntry entry) {
        const uint32_t write = write_.load(std::memory_order_relaxed);
        const uint32_t next = (write + 1) % kCapacity;
        if (next == read_.load(std::memory_order_acquire)) return false;
        entries_[write] = std::move(entry);
        write_.store(next, std::memory_order_release);
        return true;
    }
    // Consumer: an empty entry (no frame, no flags) when nothing is queued.
    VideoQueueEntry Pop() {
        const uint32_t read = read_.load(std::memory_order_relaxed);
        if (read == write_.load(std::memory_order_acquire)) return {};
        VideoQueueEntry entry = std::move(entries_[read]);
        read_.store((read + 1) % kCapacity, std::memory_order_release);
        return entry;
    }

private:
    std::array<VideoQueueEntry, kCapacity> entries_;
    alignas(64) std::atomic<uint32_t> write_{0};
    alignas(64) std::atomic<uint32_t> read_{0};
};

}  // namespace talvo::media
