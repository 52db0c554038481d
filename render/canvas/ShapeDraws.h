#pragma once
// The draws of a shape's ranges and of shape instances (text glyph outlines, underlines, bullets),
// shared by the canvas walk and the 3D scenes: a draw needs only where the shape goes on screen,
// the colour transform and alpha it takes, and the pipeline state. Each appends records to the pass
// and reports what was not ready in the scene result.

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "foundation/types/Color.h"
#include "render/backend/BackendTypes.h"
#include "render/backend/PipelineStateBlock.h"
#include "render/backend/RenderPass.h"
#include "render/canvas/CanvasDrawState.h"

namespace talvo::render {

class ShapeModelImpl;
class TextureObject;
struct BitmapFillBinding;
struct GpuMesh;
struct ShapeFill;
struct ShapeInstance;
struct ViewState;

struct ShapeDrawContext {
    RenderPass& pass;
    const ViewState& view;        // the viewport in pixels and the content scale of screen-space widths
    glm::mat4 matrix{1.0f};       // model units to clip space
    Cxform colorTransform;        // applied to the fill colours
    float alpha = 1.0f;
    PipelineStateBlock state;
    RenderSceneResult& result;
};

// The nearest ready level of detail: the wanted one, else a finer one, else a coarser one; -1 when none.
int32_t FindReadyLevel(const ShapeModelImpl& model, int32_t wanted);

// Whether the range is drawn under `matrix`. A stroke drawn through the shape's transform has two
// ranges, of which one is drawn: its outline where the stroke is at least a pixel wide on screen in
// every direction, else its centre line, one pixel wide (so that no part of it vanishes). Every
// other range is always drawn.
bool IsRangeDrawn(const DrawRange& range, const ShapeFill& fill, const glm::mat4& matrix, const ViewState& view);

// A solid or gradient fill, or a stroke whose width is in screen pixels (plain or dashed); the
// colour transform applies to strokes as to fills. A dashed stroke whose pattern has no texture yet
// sets `contentPending` and draws nothing.
void DrawShapeFillRange(const ShapeDrawContext& context, const GpuMesh& mesh, const DrawRange& range,
                        const ShapeFill& fill);

// Where a bitmap fill takes its pixels from now.
struct BitmapFillSource {
    TextureObject* texture = nullptr;  // null: draw the placeholder
    glm::vec2 textureSpan{1.0f};       // the image's size in the texture's coordinates (pixels)
    TextureWrap wrap = TextureWrap::Repeat;
    bool pending = false;  // the image is still loading (a failed one is not pending)
    bool tiled = false;    // a tiled pyramid: its drawer chooses the tiles, nothing here
};
// Asks for the image's texture (starting a load, restoring an evicted texture).
BitmapFillSource AcquireBitmapFillSource(const ShapeFill& fill);
// The fill's range textured with `texture` (`textureSpan`: the image's pixels in the texture's).
void DrawBitmapFillTexture(const ShapeDrawContext& context, const GpuMesh& mesh, const DrawRange& range,
                           const BitmapFillBinding& binding, TextureObject* texture, glm::vec2 textureSpan,
                           TextureWrap wrap);
// The placeholder picture in the shape's own units, while the fill's image is not there.
void DrawPlaceholderFill(const ShapeDrawContext& context, const GpuMesh& mesh, const DrawRange& range);

// Each instance's shape, moved and scaled onto its place, in its own colour through the colour
// transform; a level other than the wanted one is asked for and sets `belowDesiredQuality`.
// Returns how many instances were drawn.
int32_t DrawShapeInstances(const ShapeDrawContext& context, const std::vector<ShapeInstance>& instances,
                           int32_t wantedLevel);

}  // namespace talvo::render
