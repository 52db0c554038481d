#pragma once
// The renderer's two glyph caches over the viewer's font manager, tied to the renderer's frame
// through a hook (text stands apart from the renderer, so the renderer does not own them): the
// texture cache steps once at the end of every frame, is cleared when the device is reset and at
// renderer shutdown, when the shape cache also gives its models back (it is made again on the next
// request). Text models take both caches from here; the caches outlive every text model, so the
// owner destroys this object only after the renderer's Shutdown.

#include <memory>

#include "foundation/base/NonCopyable.h"
#include "render/core/Renderer.h"
#include "render/core/RendererHook.h"
#include "render/text/GlyphShapeCache.h"
#include "render/text/GlyphTextureCache.h"
#include "text/fonts/FontManager.h"

namespace talvo::render {

class GlyphCaches final : public RendererHook, NonCopyable {
public:
    // Over the process-wide renderer's managers; registers its hook there.
    explicit GlyphCaches(text::FontManager& fonts);
    ~GlyphCaches() override;

    GlyphTextureCache& GetTextureCache() { return textures_; }
    GlyphShapeCache& GetShapeCache();
    text::FontManager& GetFontManager() { return fonts_; }
    Renderer& GetRenderer() { return renderer_; }

    void OnEndFrame(int32_t frameNumber) override;
    void OnReleaseDeviceObjects() override;
    void OnShutdown() override;

private:
    Renderer& renderer_;
    text::FontManager& fonts_;
    GlyphTextureCache textures_;
    std::unique_ptr<GlyphShapeCache> shapes_;
};

}  // namespace talvo::render
