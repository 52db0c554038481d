#pragma once
// Turns a shape into meshes for one level of detail: filled regions become triangles, strokes become
// triangles of their offset outlines (with their centre lines as line lists beside them, drawn instead
// where a transform makes the stroke narrower than a pixel), screen-space line meshes or plain line
// lists, and a shape that is
// one rounded rectangle becomes an analytic strip of triangles. Pure function of its inputs; safe to run
// on any thread with its own shape copy.

#include <cstdint>
#include <vector>

#include "geometry/Shape2D.h"
#include "geometry/TessMesh.h"

namespace talvo::geometry {

struct DashPattern {
    int32_t id = -1;
    std::vector<float> lengths;
};
using DashPatternList = std::vector<DashPattern>;

// The input of a shape model's tessellation job.
struct TessellationRequest {
    Shape2D shape;
    float precision = 0.0f;       // stroker precision of the level
    float angleTolerance = 0.0f;  // radians, curve flattening of the level
    DashPatternList dashPatterns;
    // The shape model's level of detail the request is for; -1 for one detail throughout.
    int32_t level = -1;
    // The level was chosen by text size (glyph shapes), whose thresholds reach further.
    bool textLevels = false;
};

// A dashed stroke whose pattern id is not in `dashPatterns` is drawn solid (hit testing passes no
// patterns on purpose).
TessJobResult Tessellate(const Shape2D& shape, float precision, float angleTolerance,
                         const DashPatternList& dashPatterns);
// For a shape drawn at `level` (row `level` of the level-of-detail table): a contour much smaller
// than the whole shape, which can never cover the pixels that chose the level, is flattened and
// stroked with the detail of the level its own largest size on screen selects. Shapes made of many
// small parts (merged SWF shapes spread over a stage) are thus not cut as finely as their total
// size would have them.
// With `textLevels`, the level was chosen by text size, and the shape may show larger.
TessJobResult TessellateLevel(const Shape2D& shape, int32_t level, const DashPatternList& dashPatterns,
                              bool textLevels = false);

inline TessJobResult Tessellate(const TessellationRequest& request) {
    if (request.level >= 0) {
        return TessellateLevel(request.shape, request.level, request.dashPatterns, request.textLevels);
    }
    return Tessellate(request.shape, request.precision, request.angleTolerance, request.dashPatterns);
}

// The analytic strip of a [move, rounded rectangle] contour: 2(N + 1) horizontal spans with
// N = max(trunc(pi / angleTolerance + 1), 4) corner steps.
// Triangles as a mesh of positions, with 32-bit indices once 16 bits cannot name every vertex.
MeshData TrianglesToMesh(const std::vector<glm::dvec2>& vertices, const std::vector<uint32_t>& indices);

MeshData RoundedRectMesh(const Contour& contour, float angleTolerance);

}  // namespace talvo::geometry
