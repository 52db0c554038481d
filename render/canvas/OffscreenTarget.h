#pragma once
// An antialiased offscreen picture of a given size: one multisampled context where the device can
// multisample, otherwise a context of twice the size scaled down into a second one. Both contexts
// belong to the renderer; the target makes them and destroys them with itself.

#include <cstdint>

#include "foundation/base/NonCopyable.h"

namespace talvo::render {

class RenderContext;

class OffscreenTarget : NonCopyable {
public:
    OffscreenTarget(int32_t width, int32_t height, bool forceSupersampling);
    ~OffscreenTarget() { ReleaseContexts(); }

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    // Where callers record; null when the renderer could not make it.
    RenderContext* GetDrawingContext() const { return drawing_; }
    // Where the finished picture is: the resolve context when there is one.
    RenderContext* GetResultContext() const { return resolve_ != nullptr ? resolve_ : drawing_; }
    // The drawing context's pixels per result pixel: callers set it as its content scale.
    int32_t GetScaleFactor() const { return supersampled_ ? 2 : 1; }
    bool IsMultisampled() const { return !supersampled_; }
    // Whether both contexts exist.
    bool IsUsable() const { return drawing_ != nullptr && (!supersampled_ || resolve_ != nullptr); }

    // Submits the drawing context and, when supersampled, scales it down into the resolve context.
    void Finish();
    // Drops what was recorded into the drawing context and not yet submitted.
    void Discard();
    void ReleaseContexts();

private:
    int32_t width_;
    int32_t height_;
    bool supersampled_ = false;
    RenderContext* drawing_ = nullptr;
    RenderContext* resolve_ = nullptr;
};

}  // namespace talvo::render
