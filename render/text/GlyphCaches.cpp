/*
 * Ties the texture and shape caches to the renderer's frame: the hook is added in the constructor
 * and removed in the destructor, and the shape cache is made lazily on request.
 */
#include "render/text/GlyphCaches.h"

namespace talvo::render {

GlyphCaches::GlyphCaches(text::FontManager& fonts)
    : renderer_(Renderer::Get()), fonts_(fonts), textures_(GetImageManager(), GetStreamingImageManager(), fonts) {
    renderer_.AddHook(this);
}

GlyphCaches::~GlyphCaches() {
    // The hook goes first, so no frame callback reaches an object being torn down.
    renderer_.RemoveHook(this);
    shapes_.reset();
    textures_.Clear();
}

GlyphShapeCache& GlyphCaches::GetShapeCache() {
    if (shapes_ == nullptr) shapes_ = std::make_unique<GlyphShapeCache>(GetModelManager(), GetMeshManager(), fonts_);
    return *shapes_;
}

void GlyphCaches::OnEndFrame(int32_t) { textures_.Update(); }

// Glyph shapes are models: the model manager restores them after a reset.
void GlyphCaches::OnReleaseDeviceObjects() { textures_.Clear(); }

void GlyphCaches::OnShutdown() {
    shapes_.reset();
    textures_.Clear();
}

}  // namespace talvo::render
