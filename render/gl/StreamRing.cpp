#include "render/gl/StreamRing.h"

#include <algorithm>

#include "platform/GLDevice.h"
#include "platform/GLLog.h"
#include "render/backend/FrameTracker.h"

namespace talvo::render {
namespace {

constexpr GLbitfield kMapFlags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;

}  // namespace

bool StreamRing::IsOfferedByContext() {
    const platform::GLDevice& device = platform::GLDevice::Get();
    return device.OffersVersion(4, 4) || platform::GLDevice::HasExtension("GL_ARB_buffer_storage");
}

void StreamRing::Init(const FrameTracker* frames, bool enabled, size_t initialBytes) {
    Release();
    frames_ = frames;
    enabled_ = enabled && frames != nullptr;
    initialBytes_ = std::clamp(initialBytes, kAlignment, kMaxBytes);
}

void StreamRing::Release() {
    // Deleting the buffer also ends its mapping; draws already queued keep the storage alive.
    if (buffer_ != 0 && generation_.IsCurrent()) {
        glDeleteBuffers(1, &buffer_);
    }
    buffer_ = 0;
    mapped_ = nullptr;
    capacity_ = 0;
    stretches_.clear();
}

void StreamRing::Retire() {
    const int32_t completed = frames_->GetCompletedFrame();
    // Bytes taken before the first frame are followed by every frame's fence, so any finished frame
    // frees them too.
    while (!stretches_.empty() && completed >= 0 && stretches_.front().frame <= completed) {
        stretches_.pop_front();
    }
}

bool StreamRing::FindRoom(size_t length, size_t& offset) const {
    if (stretches_.empty()) {
        offset = 0;
        return length <= capacity_;
    }
    const size_t tail = stretches_.front().begin;  // the oldest byte in use
    const size_t head = Aligned(stretches_.back().end);
    if (stretches_.back().end > tail) {
        // In use: [tail, end). Room after it, or else from the start up to the tail.
        if (head <= capacity_ && length <= capacity_ - head) {
            offset = head;
            return true;
        }
        offset = 0;
        return length <= tail;
    }
    // Wrapped round: in use [tail, capacity) and [0, end); room only between them.
    offset = head;
    return head <= tail && length <= tail - head;
}

StreamRing::Span StreamRing::Take(size_t length) {
    if (!enabled_ || length == 0 || length > kMaxBytes) {
        return {};
    }
    if (buffer_ != 0 && !generation_.IsCurrent()) {
        Release();  // the context was lost with the buffer
    }
    Retire();
    const int32_t frame = frames_->GetCurrentFrame();
    size_t offset = 0;
    if (buffer_ == 0 || !FindRoom(length, offset)) {
        // The frames in flight hold too much: a larger buffer, unless that is the largest. Outside
        // frames nothing is ever known finished, so the buffer does not grow for bytes taken there.
        if (buffer_ != 0 && frame < 0) {
            return {};
        }
        size_t capacity = std::max(capacity_ * 2, initialBytes_);
        while (capacity < length * 2 && capacity < kMaxBytes) capacity *= 2;
        capacity = std::min(capacity, kMaxBytes);
        if (capacity <= capacity_ || !MakeStorage(capacity)) {
            return {};
        }
        offset = 0;
    } else if (!stretches_.empty() && offset < stretches_.back().end) {
        ++wrapCount_;
    }
    if (!stretches_.empty() && stretches_.back().frame == frame && offset >= stretches_.back().end) {
        stretches_.back().end = offset + length;  // the same frame further on: one stretch
    } else {
        stretches_.push_back(Stretch{frame, offset, offset + length});
    }
    return Span{buffer_, offset, mapped_ + offset};
}

bool StreamRing::MakeStorage(size_t capacity) {
    Release();
    generation_ = GLGeneration();
    platform::TakeGLError();
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    glBufferStorage(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, kMapFlags);
    // Mapping answers at once: a driver thread is handed the queued commands first.
    platform::GLDevice::Get().SubmitQueuedCommands();
    void* mapped = glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(capacity), kMapFlags);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (const uint32_t error = platform::TakeGLError(); mapped == nullptr || error != GL_NO_ERROR) {
        platform::LogGLFailure("StreamRing", __LINE__, error, "Failed to map the stream buffer");
        Release();
        enabled_ = false;  // streams go the old way from now on rather than failing again each run
        return false;
    }
    mapped_ = static_cast<uint8_t*>(mapped);
    capacity_ = capacity;
    ++storageCount_;
    return true;
}

}  // namespace talvo::render
