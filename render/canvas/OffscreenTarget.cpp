/*
 * Builds an antialiased offscreen target from the renderer. Where the backend reports
 * multisampling and supersampling is not forced, it makes one multisampled drawing context of the
 * requested size. Otherwise it makes a drawing context twice as large on each side plus a resolve
 * context of the requested size. Finish submits the drawing, then draws it fullscreen into the
 * resolve context and submits that. ReleaseContexts hands both contexts back to the renderer and
 * nulls the pointers.
 */
#include "render/canvas/OffscreenTarget.h"

#include "render/core/Renderer.h"

namespace talvo::render {

OffscreenTarget::OffscreenTarget(int32_t width, int32_t height, bool forceSupersampling)
    : width_(width), height_(height) {
    Renderer& renderer = Renderer::Get();
    // HasBackend is checked first, so the device caps are only read when a backend exists; without
    // one the target falls back to supersampling.
    const bool multisampling = renderer.HasBackend() && renderer.GetBackend()->GetDeviceCaps().multisampling;
    RenderContextDesc desc;
    desc.name = "AART drawing";
    desc.depth = true;
    desc.stencil = true;
    if (multisampling && !forceSupersampling) {
        desc.multisampleLevel = 1;
        drawing_ = renderer.CreateRenderContext(Size2i(width, height), desc);
        return;
    }
    supersampled_ = true;
    // For example, a 300 x 200 request gets a 600 x 400 drawing context with depth and stencil,
    // and a 300 x 200 resolve context.
    drawing_ = renderer.CreateRenderContext(Size2i(2 * width, 2 * height), desc);
    resolve_ = renderer.CreateRenderContext(Size2i(width, height), RenderContextDesc("AART resolve", 0));
}

void OffscreenTarget::Finish() {
    if (drawing_ == nullptr) return;
    drawing_->Submit();
    if (resolve_ != nullptr) {
        // The drawing context is submitted first, so its picture exists before it is scaled down
        // into the resolve context.
        resolve_->DrawFullscreenImage(*drawing_);
        resolve_->Submit();
    }
}

void OffscreenTarget::Discard() {
    if (drawing_ != nullptr) drawing_->DiscardRenderPass();
}

void OffscreenTarget::ReleaseContexts() {
    Renderer& renderer = Renderer::Get();
    // Without an initialized renderer nothing is destroyed through it, but the pointers are still
    // cleared, so a second call or the destructor does nothing.
    if (renderer.IsInitialized()) {
        if (drawing_ != nullptr) renderer.DestroyRenderContext(drawing_);
        if (resolve_ != nullptr) renderer.DestroyRenderContext(resolve_);
    }
    drawing_ = nullptr;
    resolve_ = nullptr;
}

}  // namespace talvo::render
