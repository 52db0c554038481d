#pragma once
// Hairlines (strokes too thin for their outline, drawn as one-pixel lines) alternate with the
// triangles of fills and wider strokes shape by shape, and every change of primitive ends a run of
// draws in the back end. A hairline waits here while what the walk draws after it covers none of
// its pixels; the waiting ones are drawn together, in their order, before the first draw that may
// cover one of them and before anything else the walk records. Draws that cover different pixels
// give the same picture in either order, so the picture stays the same with one change of
// primitive per batch instead of one per shape.
//
// Coverage is kept as a grid of cells over the viewport, each marked when the screen rectangle of
// a waiting hairline (its range's bounds under its matrix, with a margin for the pixels a line
// touches) reaches it.

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "foundation/types/Bounds2D.h"
#include "foundation/types/Color.h"
#include "render/backend/PipelineStateBlock.h"
#include "render/canvas/ShapeDraws.h"

namespace talvo::render {

class HairlineBatch {
public:
    // A pixel of margin and more around a range's rectangle.
    static constexpr float kMarginPixels = 2.0f;
    static constexpr int32_t kCellPixels = 16;

    // Whether the range may wait: a plain line range of a solid or gradient fill whose state writes
    // no stencil (masks only test it while their content is drawn, and change between batches).
    static bool CanWait(const DrawRange& range, const ShapeFill& fill, const PipelineStateBlock& state);

    bool IsEmpty() const { return waiting_.empty(); }
    // Whether the range under `matrix` may cover a pixel of a waiting hairline.
    bool Touches(const DrawRange& range, const glm::mat4& matrix, const glm::vec4& viewport) const;
    // Keeps the draw until Flush; the mesh and fill must live until then (the frame's walk).
    void Add(const ShapeDrawContext& context, const GpuMesh& mesh, const DrawRange& range, const ShapeFill& fill);
    // Draws the waiting hairlines into `pass` in their order and forgets them.
    void Flush(RenderPass& pass, RenderSceneResult& result);

private:
    struct Cells {
        int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive
    };
    struct Waiting {
        const GpuMesh* mesh = nullptr;
        DrawRange range;
        const ShapeFill* fill = nullptr;
        const ViewState* view = nullptr;
        glm::mat4 matrix{1.0f};
        Cxform colorTransform;
        float alpha = 1.0f;
        PipelineStateBlock state;
    };
    Cells CellsOf(const DrawRange& range, const glm::mat4& matrix, const glm::vec4& viewport) const;

    std::vector<Waiting> waiting_;
    // The grid of the viewport the waiting hairlines were added under.
    glm::vec4 viewport_{0.0f};
    int32_t columns_ = 0, rows_ = 0;
    std::vector<uint8_t> marked_;
    std::vector<int32_t> markedCells_;  // to clear
};

}  // namespace talvo::render
