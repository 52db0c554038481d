/*
 * Holds each retired texture until the back end completes the frame it was retired in.
 */
#include "render/gpu/RetiredTextures.h"

namespace talvo::render {

void RetiredTextures::Retire(std::unique_ptr<TextureObject> texture) {
    if (texture != nullptr) entries_.push_back(Entry{std::move(texture), frame_});
}

void RetiredTextures::FreeUpTo(int32_t completedFrame) {
    // Entries are oldest first, so the first newer frame ends the sweep.
    while (!entries_.empty() && entries_.front().frame <= completedFrame) {
        entries_.pop_front();
    }
}

}  // namespace talvo::render
