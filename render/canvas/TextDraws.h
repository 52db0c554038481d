#pragma once
// The draw of a text model, shared by the canvas walk and the 3D scenes: its decorations
// (underlines, bullets) as shapes, then its glyphs, from the atlas page of the size class the text
// has on screen, or from the glyphs' outlines once the text is larger on screen than the largest
// glyph raster (while outlines are still tessellating, the atlas stands in and the frame is marked
// below the desired quality).

#include <cstdint>
#include <vector>

#include "foundation/types/Bounds2D.h"
#include "render/backend/PipelineTable.h"
#include "render/canvas/ShapeDraws.h"

namespace talvo::render {

class TextModelImpl;
struct ShapeInstance;

struct TextDrawCounts {
    int32_t glyphPages = 0;
    int32_t shapeInstances = 0;
};

// Whether the text is drawn from glyph outlines at `unitScale` (pixels per model unit on screen):
// only then does DrawTextModel read its visible rectangle.
bool IsLargerThanGlyphRasters(const TextModelImpl& model, float unitScale);

// `unitScale`: pixels per model unit on screen; `visible`: the part of the model (model units)
// that can show, whose glyphs are drawn from outlines; `glyphPipeline`: the atlas pages' pipeline
// (alpha cutout, or alpha mask while a mask is recorded); `glyphShapes`: the caller's reused list.
TextDrawCounts DrawTextModel(const ShapeDrawContext& context, TextModelImpl& model, float unitScale,
                             const TBounds2D<float>& visible, PipelineIndex glyphPipeline,
                             std::vector<ShapeInstance>& glyphShapes);

}  // namespace talvo::render
