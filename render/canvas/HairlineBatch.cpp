/*
 * Holds back qualifying line draws and marks the screen cells they may reach in a grid, so later
 * draws can be tested against them. Add builds the grid when nothing waits and the viewport has
 * changed, marks the cells of the range's projected rectangle, and stores the draw. Touches tests
 * a new range against the marks. Flush replays every waiting draw into the given pass through
 * DrawShapeFillRange, then clears only the cells that were marked. CellsOf is the projection that
 * Add and Touches share.
 */
#include "render/canvas/HairlineBatch.h"

#include <algorithm>
#include <cmath>

#include "render/models/ShapeModel.h"
#include "render/scene/ViewState.h"

namespace talvo::render {

bool HairlineBatch::CanWait(const DrawRange& range, const ShapeFill& fill, const PipelineStateBlock& state) {
    // Needs a negative dashPattern, a non-screen-space and non-bitmap fill, and either stencil off
    // or every stencil op Keep.
    return range.primitive == PrimitiveKind::Lines && !fill.screenSpace && fill.dashPattern < 0 &&
           fill.fill.GetKind() != FillKind::Bitmap &&
           (state.stencilEnable == 0 || (state.stencilPassOp == StencilOpCode::Keep && state.stencilFailOp == StencilOpCode::Keep &&
                                         state.stencilDepthFailOp == StencilOpCode::Keep));
}

HairlineBatch::Cells HairlineBatch::CellsOf(const DrawRange& range, const glm::mat4& matrix,
                                            const glm::vec4& viewport) const {
    Cells all{0, 0, columns_ - 1, rows_ - 1};
    const TBounds2D<float>& b = range.bounds;
    // An empty range gives the default Cells, with x1 and y1 at -1, so loops over it visit
    // nothing.
    if (b.IsEmpty()) return Cells{};
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const glm::vec2 corner : {b.min, glm::vec2(b.max.x, b.min.y), b.max, glm::vec2(b.min.x, b.max.y)}) {
        const glm::vec4 clip = matrix * glm::vec4(corner, 0.0f, 1.0f);
        // Behind the eye or not a number: anywhere.
        if (!(clip.w > 1e-6f)) return all;
        // NDC to pixels: x = 0 in NDC on a 1920-wide viewport is 960 pixels, which is cell 60.
        const float x = (clip.x / clip.w + 1.0f) * 0.5f * viewport.z;
        const float y = (clip.y / clip.w + 1.0f) * 0.5f * viewport.w;
        if (!std::isfinite(x) || !std::isfinite(y)) return all;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    auto cell = [](float pixels, int32_t count) {
        // The margin is applied before the clamp: a minimum at 960 pixels widens to 958, cell 59.
        // Positions off screen clamp to the edge cells.
        return static_cast<int32_t>(std::clamp(std::floor(pixels / kCellPixels), 0.0f, static_cast<float>(count - 1)));
    };
    return Cells{cell(minX - kMarginPixels, columns_), cell(minY - kMarginPixels, rows_),
                 cell(maxX + kMarginPixels, columns_), cell(maxY + kMarginPixels, rows_)};
}

bool HairlineBatch::Touches(const DrawRange& range, const glm::mat4& matrix, const glm::vec4& viewport) const {
    if (waiting_.empty()) return false;
    // Under a different viewport the grid's cells do not match, so any range counts as touching.
    if (viewport != viewport_) return true;
    const Cells cells = CellsOf(range, matrix, viewport);
    for (int32_t y = cells.y0; y <= cells.y1; ++y) {
        for (int32_t x = cells.x0; x <= cells.x1; ++x) {
            if (marked_[static_cast<size_t>(y * columns_ + x)] != 0) return true;
        }
    }
    return false;
}

void HairlineBatch::Add(const ShapeDrawContext& context, const GpuMesh& mesh, const DrawRange& range,
                        const ShapeFill& fill) {
    const glm::vec4& viewport = context.view.viewport;
    // The grid is rebuilt only while nothing waits, because the marks belong to the waiting draws.
    // A 1920x1080 viewport gives 120 by 68 cells.
    if (waiting_.empty() && (viewport != viewport_ || marked_.empty())) {
        viewport_ = viewport;
        columns_ = std::max(1, static_cast<int32_t>(std::ceil(viewport.z / kCellPixels)));
        rows_ = std::max(1, static_cast<int32_t>(std::ceil(viewport.w / kCellPixels)));
        marked_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0);
    }
    const Cells cells = CellsOf(range, context.matrix, viewport);
    for (int32_t y = cells.y0; y <= cells.y1; ++y) {
        for (int32_t x = cells.x0; x <= cells.x1; ++x) {
            uint8_t& mark = marked_[static_cast<size_t>(y * columns_ + x)];
            // Each cell index is listed once, when it is first marked, so Flush resets only those
            // cells instead of the whole grid.
            if (mark == 0) markedCells_.push_back(y * columns_ + x);
            mark = 1;
        }
    }
    // Mesh, fill and view are held by pointer; the matrix, colour transform, alpha and state are
    // copied.
    waiting_.push_back(Waiting{&mesh, range, &fill, &context.view, context.matrix, context.colorTransform,
                               context.alpha, context.state});
}

void HairlineBatch::Flush(RenderPass& pass, RenderSceneResult& result) {
    for (const Waiting& waiting : waiting_) {
        // The pass and result come from Flush's caller, not from the context the draw was added
        // with.
        const ShapeDrawContext context{.pass = pass,
                                       .view = *waiting.view,
                                       .matrix = waiting.matrix,
                                       .colorTransform = waiting.colorTransform,
                                       .alpha = waiting.alpha,
                                       .state = waiting.state,
                                       .result = result};
        DrawShapeFillRange(context, *waiting.mesh, waiting.range, *waiting.fill);
    }
    waiting_.clear();
    for (const int32_t cell : markedCells_) marked_[static_cast<size_t>(cell)] = 0;
    markedCells_.clear();
}

}  // namespace talvo::render
