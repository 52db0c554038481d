/*
 * Every overload reduces its box to four world corners and hands them to the array overload, which
 * projects them and queues the lines. The float-rectangle overload first sends each corner through
 * the matrix, so a rotated or sheared matrix gives a matching outline.
 */
#include "viewer/views/BoxOutline.h"

namespace talvo::viewer {

void DrawBoxOutline(render::RenderContext& context, const std::array<glm::dvec2, 4>& corners, const Camera& camera,
                    const Rect2i& viewport, const Color& color) {
    std::array<glm::vec2, 4> screen;
    for (size_t i = 0; i < corners.size(); ++i) screen[i] = WorldToScreen(corners[i], camera, viewport);
    for (size_t a = 0; a < screen.size(); ++a) {
        // Every pair with a < b is joined: 01, 12, 23 and 03 are the edges and 02, 13 are the
        // diagonals, which makes six lines from four corners.
        for (size_t b = a + 1; b < screen.size(); ++b) context.AddDebugLine(screen[a], screen[b], color);
    }
}

void DrawBoxOutline(render::RenderContext& context, const TBounds2D<double>& box, const Camera& camera,
                    const Rect2i& viewport, const Color& color) {
    const std::array<glm::dvec2, 4> corners = {glm::dvec2(box.min.x, box.min.y), glm::dvec2(box.max.x, box.min.y),
                                               glm::dvec2(box.max.x, box.max.y), glm::dvec2(box.min.x, box.max.y)};
    DrawBoxOutline(context, corners, camera, viewport, color);
}

void DrawBoxOutline(render::RenderContext& context, const OrientedBox& box, const Camera& camera,
                    const Rect2i& viewport, const Color& color) {
    // The oriented box supplies its own corners, and the outline follows whatever order it returns
    // them in.
    DrawBoxOutline(context, box.GetWorldCorners(), camera, viewport, color);
}

void DrawBoxOutline(render::RenderContext& context, const TBounds2D<float>& rect, const Affine2D& matrix,
                    const Camera& camera, const Rect2i& viewport, const Color& color) {
    DrawBoxOutline(context,
                   {matrix.TransformPoint({rect.min.x, rect.min.y}), matrix.TransformPoint({rect.max.x, rect.min.y}),
                    matrix.TransformPoint({rect.max.x, rect.max.y}), matrix.TransformPoint({rect.min.x, rect.max.y})},
                   camera, viewport, color);
}

}  // namespace talvo::viewer
