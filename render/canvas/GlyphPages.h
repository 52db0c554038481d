#pragma once
// Drawing a text model's glyph quads from the atlas page of one size class, shared by the canvas
// walk and the 3D scenes: which class to draw while pages are still building, and the page's
// buffers with their atlas textures.

#include <cstdint>

namespace talvo::render {

class RenderPass;
class TextModelImpl;

// The class to draw: the wanted one, or for an incremental model whose wanted page is still
// building, the nearest finished one (finer first); -1 when none is finished. Asks for the wanted
// page when it is missing.
int32_t ChooseGlyphSizeClass(TextModelImpl& model, int32_t wanted);

// Draws the glyph buffers of `sizeClass` whose atlas has a texture, with the pipeline and uniforms
// already set on the pass; glyphs under a pixel on screen (`unitScale`: pixels per model unit) are
// skipped. Returns how many buffers it drew.
int32_t DrawGlyphPages(RenderPass& pass, const TextModelImpl& model, int32_t sizeClass, float unitScale);

}  // namespace talvo::render
