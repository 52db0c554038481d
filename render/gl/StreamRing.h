#pragma once
// One buffer, mapped for writing once and kept mapped, that a frame's streamed bytes (vertices,
// indices, draw records, indirect commands) are written straight into; draws read them at the
// offsets handed out. Handing bytes over through the driver instead costs a copy into its command
// queue, or, with a driver thread, a stop of that thread for every block too large for the queue.
//
// Space is handed out round the buffer. Each stretch is stamped with the frame that used it and is
// handed out again only once the frame tracker knows the GPU finished that frame: the frame's own
// fence guards it, and no sync object or query is added per draw (any call that answers makes a
// driver thread drain its queue first). When the frames in flight hold too much of the buffer, a
// larger one takes its place (draws already queued keep reading the old storage); at the largest
// size the caller is told there is no room and hands its bytes over the old way.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/GL.h"
#include "render/gl/GLGeneration.h"

namespace talvo::render {

class FrameTracker;

class StreamRing {
public:
    // Offsets handed out are multiples of this: enough for every attribute, index and command type.
    static constexpr size_t kAlignment = 64;
    // Small at first: the driver may keep the whole buffer resident, and a document that streams
    // little never needs more; a canvas that streams megabytes a frame grows it in its first frames.
    static constexpr size_t kInitialBytes = size_t{256} << 10;
    static constexpr size_t kMaxBytes = size_t{64} << 20;

    // `bytes` rounded up to a multiple of kAlignment: where the next block of a span may start.
    static constexpr size_t Aligned(size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

    // Where bytes go: `bytes` maps `offset` of `buffer`; null when no room could be had.
    struct Span {
        GLuint buffer = 0;
        size_t offset = 0;
        uint8_t* bytes = nullptr;
    };

    StreamRing() = default;
    ~StreamRing() { Release(); }
    StreamRing(const StreamRing&) = delete;
    StreamRing& operator=(const StreamRing&) = delete;

    // Whether the current context can keep a buffer mapped while drawing from it (OpenGL 4.4 or
    // GL_ARB_buffer_storage). Asks the context, so only when a device is set up.
    static bool IsOfferedByContext();

    // `frames` stamps and frees the stretches; without it (or when `enabled` is false) Take never
    // finds room. Makes no GL object yet: the buffer, `initialBytes` large, is made on first use.
    void Init(const FrameTracker* frames, bool enabled, size_t initialBytes = kInitialBytes);
    // Deletes the buffer when its context is current; forgets it otherwise.
    void Release();

    // `length` bytes no queued draw reads any more, at an aligned offset, stamped with the current
    // frame. The bytes must be written before the draws that read them are issued.
    [[nodiscard]] Span Take(size_t length);

    bool IsEnabled() const { return enabled_; }
    size_t GetCapacity() const { return capacity_; }
    // How often storage was made (the first time and at each growth), and how often taking went
    // round to the buffer's start.
    int64_t GetStorageCount() const { return storageCount_; }
    int64_t GetWrapCount() const { return wrapCount_; }

private:
    // A stretch [begin, end) taken in one frame; stretches are kept in the order taken.
    struct Stretch {
        int32_t frame = -1;
        size_t begin = 0;
        size_t end = 0;
    };

    // Drops the stretches of frames the GPU finished, oldest first.
    void Retire();
    // The aligned offset `length` bytes fit at without touching a stretch in use; false when none.
    bool FindRoom(size_t length, size_t& offset) const;
    [[nodiscard]] bool MakeStorage(size_t capacity);

    const FrameTracker* frames_ = nullptr;
    bool enabled_ = false;
    size_t initialBytes_ = kInitialBytes;
    GLGeneration generation_;
    GLuint buffer_ = 0;
    uint8_t* mapped_ = nullptr;
    size_t capacity_ = 0;
    std::deque<Stretch> stretches_;
    int64_t storageCount_ = 0;
    int64_t wrapCount_ = 0;
};

}  // namespace talvo::render
