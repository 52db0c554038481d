/*
 * Builds the grid mesh and draw list for the region an orthographic camera sees. The camera's
 * view, widened by half a cell, is mapped into grid coordinates to find the covered cell range.
 * One block of at most 50 by 50 quads, centred on grid points, is built in the unit square and
 * drawn once per block offset. The returned transform places the unit square in the world.
 */
#include "viewer/views/CanvasGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/mat2x2.hpp>

#include "foundation/log/Log.h"

namespace talvo::viewer {

namespace {
// 50 x 50 quads of 4 vertices make 10000 vertices, which stays inside the uint16_t index range.
constexpr int32_t kMaxBlockCells = 50;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
}  // namespace

Affine2D BuildCanvasGrid(render::UIModelImpl& model, render::IRenderImage* texture, const render::RenderCamera& camera,
                         const CanvasGridFrame& frame) {
    if (camera.IsFrustum()) {
        log::Error("Canvas grid only works with ortho projection");
        return Affine2D();
    }
    const glm::dmat2 axes(frame.axis1, frame.axis2);  // the axes as columns
    // Takes world offsets from the origin to grid coordinates, in which axis1 and axis2 are unit
    // steps.
    const glm::dmat2 toGrid = glm::inverse(axes);

    // What the camera sees, half a cell wider on every side, in grid coordinates.
    const double halfW = ((camera.right - camera.left) + frame.spacing.x) / 2.0;
    const double halfH = ((camera.bottom - camera.top) + frame.spacing.y) / 2.0;
    // Converts degrees to radians (pi / 180).
    const float angle = camera.angles[0] * 0.017453292f;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    glm::dvec2 lo(std::numeric_limits<double>::infinity());
    glm::dvec2 hi(-std::numeric_limits<double>::infinity());
    for (const glm::dvec2 corner : {glm::dvec2(-halfW, -halfH), glm::dvec2(halfW, -halfH), glm::dvec2(halfW, halfH),
                                    glm::dvec2(-halfW, halfH)}) {
        // Rotates each corner by the camera angle about the camera position.
        const glm::dvec2 world(camera.position.x + c * corner.x - s * corner.y,
                               camera.position.y + s * corner.x + c * corner.y);
        const glm::dvec2 g = toGrid * (world - frame.origin);
        lo = glm::min(lo, g);
        hi = glm::max(hi, g);
    }
    lo = glm::ceil(lo);
    hi = glm::ceil(hi);
    // Example: lo (-2.3, 1.2) and hi (5.1, 4.0) round up to (-2, 2) and (6, 4), so nx = 8 and ny =
    // 2.
    const auto nx = static_cast<int32_t>(hi.x - lo.x);
    const auto ny = static_cast<int32_t>(hi.y - lo.y);
    const int32_t bx = std::min(nx, kMaxBlockCells);
    const int32_t by = std::min(ny, kMaxBlockCells);

    // Half a quad's size in the unit square. With unit axes, spacing 1 and nx = 8, hx = 1/16, so
    // quad i = 1 spans 0.0625 to 0.1875 around 0.125.
    const double hx = ((frame.spacing.x / glm::length(frame.axis1)) / nx) / 2.0;
    const double hy = ((frame.spacing.y / glm::length(frame.axis2)) / ny) / 2.0;
    std::vector<UIVertex> vertices;
    std::vector<uint16_t> indices;
    vertices.reserve(static_cast<size_t>(std::max(bx * by, 0)) * 4);
    for (int32_t j = 0; j < by; ++j) {
        for (int32_t i = 0; i < bx; ++i) {
            const double cx = static_cast<double>(i) / nx;
            const double cy = static_cast<double>(j) / ny;
            const auto base = static_cast<uint16_t>(vertices.size());
            auto vertex = [&](double x, double y, float u, float v) {
                vertices.push_back({static_cast<float>(x), static_cast<float>(y), u, v, kOpaqueWhite});
            };
            vertex(cx - hx, cy - hy, 0.0f, 0.0f);
            vertex(cx + hx, cy - hy, 1.0f, 0.0f);
            vertex(cx + hx, cy + hy, 1.0f, 1.0f);
            vertex(cx - hx, cy + hy, 0.0f, 1.0f);
            for (const int k : {0, 1, 2, 2, 3, 0}) indices.push_back(static_cast<uint16_t>(base + k));
        }
    }
    model.Clear();
    model.AddVertices(static_cast<uint32_t>(vertices.size()), vertices.data());
    model.AddIndices(static_cast<uint32_t>(indices.size()), indices.data());
    std::vector<UIDrawCommand> commands;
    // One draw per block, offset by whole blocks: nx = 120 and bx = 50 give columns 0, 50 and 100.
    // Each draw covers all bx columns of the mesh.
    for (int32_t row = 0; by > 0 && row < ny; row += by) {
        for (int32_t column = 0; bx > 0 && column < nx; column += bx) {
            UIDrawCommand command;
            command.elementCount = static_cast<uint32_t>(indices.size());
            command.texture = texture;
            command.tx = static_cast<double>(column) / nx;
            command.ty = static_cast<double>(row) / ny;
            commands.push_back(command);
        }
    }
    model.AddDrawCommands(static_cast<uint32_t>(commands.size()), commands.data());
    // The bounds stay the unit square whatever the vertices span.
    model.SetFixedBounds(TBounds2D<float>(glm::vec2(0.0f), glm::vec2(1.0f)));

    Affine2D result(axes, frame.origin);
    result.Translate(lo);
    result.Scale(glm::dvec2(nx, ny));
    return result;
}

}  // namespace talvo::viewer
