#pragma once
// Device objects given up while passes recorded this frame may still name them. Pass records carry
// raw texture pointers that are replayed at the end of the frame, so a texture (or the framebuffer
// that owns one) evicted, released, resized or destroyed after it was drawn must outlive that
// replay; like a released mesh, it is destroyed only once the back end reports complete the frame
// it was given up in.
//
// For the owner: SetFrame at every frame's start, FreeUpTo(back end's GetCompletedFrame()) at every
// frame's end, FreeAll when the device is lost or at shutdown (nothing is replayed any more).

#include <cstdint>
#include <deque>
#include <memory>

#include "foundation/base/NonCopyable.h"
#include "render/backend/RenderBackend.h"

namespace talvo::render {

template <class Object>
class RetiredObjects : NonCopyable {
public:
    RetiredObjects() = default;
    ~RetiredObjects() = default;

    // The frame that stamps the objects retired from now on.
    void SetFrame(int32_t frame) { frame_ = frame; }
    // Keeps the object until its frame completes; null is ignored.
    void Retire(std::unique_ptr<Object> object) {
        if (object != nullptr) entries_.push_back(Entry{std::move(object), frame_});
    }
    // Destroys the objects retired in frames up to `completedFrame`.
    void FreeUpTo(int32_t completedFrame) {
        while (!entries_.empty() && entries_.front().frame <= completedFrame) entries_.pop_front();
    }
    void FreeAll() { entries_.clear(); }
    size_t GetCount() const { return entries_.size(); }

private:
    struct Entry {
        std::unique_ptr<Object> object;
        int32_t frame;
    };

    std::deque<Entry> entries_;  // oldest retirement first
    int32_t frame_ = 0;
};

using RetiredTextures = RetiredObjects<TextureObject>;
using RetiredFramebuffers = RetiredObjects<IFramebuffer>;

}  // namespace talvo::render
