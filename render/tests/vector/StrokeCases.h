#pragma once
// SWF files of stroked outlines (a diamond and a ring, 8 pixels wide) in sprites that squash them
// 10:1 either way, turn and then squash them, skew them, or turn, squash and turn them again, with
// the picture each must draw worked out from its geometry. Where the sprites only scale along two
// square axes (the shape's or the screen's) the stroke follows them as the fill does: the band of
// points within half the width of the outline, carried through the sprites. Where they skew it is
// as wide across every direction, at the width the case names.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/mat2x2.hpp>
#include <glm/matrix.hpp>
#include <glm/vec2.hpp>

#include "vector/testing/SwfBuilder.h"

namespace talvo::render::test {

struct StrokeCase {
    const char* name;
    // The sprites' linear parts, outermost first, as columns: where the x and y axes go.
    std::vector<glm::dmat2> sprites;
    // 0: the stroke follows the sprites; else its even width in pixels.
    double evenWidth = 0.0;
};

inline glm::dmat2 Turn(double degrees) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return glm::dmat2(std::cos(r), std::sin(r), -std::sin(r), std::cos(r));
}

inline const std::vector<StrokeCase>& StrokeCases() {
    static const std::vector<StrokeCase> cases = {
        {"strokes_squashed_10_to_1_across", {glm::dmat2(3.0, 0.0, 0.0, 0.3)}},
        {"strokes_squashed_10_to_1_down", {glm::dmat2(0.25, 0.0, 0.0, 2.5)}},
        // The y axis drawn leaning right: no axis is drawn shorter than 1.5, but some direction is
        // drawn at 0.737, and twice that bounds the width: 8 x 1.473.
        // Turned inside a sprite that squashes it: still a scale along two square axes (the
        // screen's), which the stroke follows.
        {"strokes_turned_then_squashed", {glm::dmat2(3.0, 0.0, 0.0, 0.3), Turn(30.0)}},
        // The y axis drawn leaning right: no axis is drawn shorter than 1.5, but some direction is
        // drawn at 0.737, and twice that bounds the width: 8 x 1.473.
        {"strokes_skewed", {glm::dmat2(1.5, 0.0, 1.2, 1.0)}, 11.785},
        // Turned, squashed 10:1 and turned back part-way: both axes are drawn long (2.6 and 1.52),
        // but one direction at 0.3; twice that bounds the width: 8 x 0.6.
        {"strokes_turned_squashed_and_turned", {Turn(-20.0), glm::dmat2(3.0, 0.0, 0.0, 0.3), Turn(30.0)}, 4.8},
    };
    return cases;
}

constexpr int32_t kStrokeStageWidth = 550, kStrokeStageHeight = 400;  // MakeSwf's stage
constexpr double kStrokeWidth = 8.0;  // pixels, before the sprites
const glm::dvec2 kStrokeCentre(275.0, 200.0);  // where the outermost sprite is placed

// One sub-path of the outline, in twips: a start and then lines (control == anchor) or curves.
struct OutlinePath {
    glm::ivec2 start;
    std::vector<std::pair<glm::ivec2, glm::ivec2>> edges;  // {control, anchor}
};

// A diamond left of the sprite's origin and a ring right of it (eight curves), each 30 pixels
// from its centre to its outline.
inline std::vector<OutlinePath> StrokeOutline() {
    const int32_t r = 600, at = 700;
    OutlinePath diamond{{-at, -r}, {}};
    for (const glm::ivec2 p : {glm::ivec2(-at + r, 0), glm::ivec2(-at, r), glm::ivec2(-at - r, 0), glm::ivec2(-at, -r)}) {
        diamond.edges.emplace_back(p, p);
    }
    OutlinePath ring{{at + r, 0}, {}};
    const double step = 3.14159265358979323846 / 4.0;
    for (int32_t i = 1; i <= 8; ++i) {
        const double mid = (i - 0.5) * step, end = i * step;
        const double reach = r / std::cos(step / 2.0);
        ring.edges.emplace_back(glm::ivec2(at + static_cast<int32_t>(std::lround(reach * std::cos(mid))),
                                           static_cast<int32_t>(std::lround(reach * std::sin(mid)))),
                                glm::ivec2(at + static_cast<int32_t>(std::lround(r * std::cos(end))),
                                           static_cast<int32_t>(std::lround(r * std::sin(end)))));
    }
    return {diamond, ring};
}

// DEFINESHAPE `id`: the outline stroked black, kStrokeWidth wide, no fill.
inline std::vector<uint8_t> StrokeOutlineShape(uint16_t id) {
    namespace t = xvg::test;
    const int32_t reach = 700 + 600 + 200;
    t::BitWriter w;
    w.UI16(id);
    w.Rect(-reach, reach, -reach, reach);
    w.UI8(0);  // no fill styles
    w.UI8(1);  // one line style
    w.UI16(static_cast<uint32_t>(kStrokeWidth * 20.0));
    w.UI8(0);
    w.UI8(0);
    w.UI8(0);
    w.UB(0, 4);  // fill bits
    w.UB(1, 4);  // line bits
    for (const OutlinePath& path : StrokeOutline()) {
        w.UB(0b001001, 6);  // a style change: line style and move
        w.UB(16, 5);
        w.SB(path.start.x, 16);
        w.SB(path.start.y, 16);
        w.UB(1, 1);
        glm::ivec2 at = path.start;
        for (const auto& [control, anchor] : path.edges) {
            if (control == anchor) {
                w.UB(0b11, 2);
                w.UB(14, 4);
                w.UB(1, 1);
                w.SB(anchor.x - at.x, 16);
                w.SB(anchor.y - at.y, 16);
            } else {
                w.UB(0b10, 2);
                w.UB(14, 4);
                for (const glm::ivec2 d : {control - at, anchor - control}) {
                    w.SB(d.x, 16);
                    w.SB(d.y, 16);
                }
            }
            at = anchor;
        }
    }
    w.UB(0, 6);
    w.Align();
    return t::MakeTag(2, w.Get());
}

// PLACEOBJECT2 of `id` at `depth` through `m`, translated by `tx`, `ty` twips.
inline std::vector<uint8_t> PlaceThrough(uint16_t id, uint16_t depth, const glm::dmat2& m, int32_t tx, int32_t ty) {
    xvg::test::BitWriter w;
    w.UI8(0x06);
    w.UI16(depth);
    w.UI16(id);
    w.Matrix(m[0][0], m[0][1], m[1][0], m[1][1], tx, ty);
    return xvg::test::MakeTag(26, w.Get());
}

// The case's file: the outline (id 1) placed plainly in a sprite (id 2), inside one sprite for
// each of the case's transforms (ids 3 up, innermost first), the outermost placed at kStrokeCentre
// on a white stage.
inline std::vector<uint8_t> StrokeCaseSwf(const StrokeCase& c) {
    namespace t = xvg::test;
    std::vector<uint8_t> tags = t::Concat(
        {t::MakeTag(9, {255, 255, 255}), StrokeOutlineShape(1), t::Sprite(2, PlaceThrough(1, 1, glm::dmat2(1.0), 0, 0))});
    uint16_t inner = 2;
    for (size_t i = c.sprites.size(); i-- > 1;) {
        const auto id = static_cast<uint16_t>(inner + 1);
        const std::vector<uint8_t> sprite = t::Sprite(id, PlaceThrough(inner, 1, c.sprites[i], 0, 0));
        tags.insert(tags.end(), sprite.begin(), sprite.end());
        inner = id;
    }
    const std::vector<uint8_t> outer = PlaceThrough(inner, 1, c.sprites.front(), 5500, 4000);
    return t::MakeSwf(t::Concat({tags, outer, t::MakeTag(1, {}), t::MakeTag(0, {})}), false);
}

inline double DistanceToSegment(const glm::dvec2& p, const glm::dvec2& a, const glm::dvec2& b) {
    const glm::dvec2 ab = b - a;
    const double length2 = glm::dot(ab, ab);
    const double t = length2 > 0.0 ? std::clamp(glm::dot(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    return glm::length(p - (a + t * ab));
}

// The picture the case must draw, black (stroke) or white at each pixel's centre, as the canvas
// samples it: the outline's points within half the width (round joins, as SWF strokes have), measured before
// the sprites when the stroke follows them, after them when it is even.
inline std::vector<uint8_t> StrokeCasePicture(const StrokeCase& c) {
    glm::dmat2 m(1.0);
    for (const glm::dmat2& sprite : c.sprites) m = m * sprite;
    const glm::dmat2 inverse = glm::inverse(m);
    const bool follows = c.evenWidth <= 0.0;
    const double half = (follows ? kStrokeWidth : c.evenWidth) / 2.0;
    // The outline as short segments, in pixels: before the sprites when following, else after.
    std::vector<std::pair<glm::dvec2, glm::dvec2>> segments;
    for (const OutlinePath& path : StrokeOutline()) {
        std::vector<glm::dvec2> points{glm::dvec2(path.start) / 20.0};
        for (const auto& [control, anchor] : path.edges) {
            const glm::dvec2 from = points.back(), c1 = glm::dvec2(control) / 20.0, to = glm::dvec2(anchor) / 20.0;
            const int32_t pieces = control == anchor ? 1 : 32;
            for (int32_t i = 1; i <= pieces; ++i) {
                const double t = static_cast<double>(i) / pieces;
                points.push_back((1 - t) * (1 - t) * from + 2 * t * (1 - t) * c1 + t * t * to);
            }
        }
        for (size_t i = 1; i < points.size(); ++i) {
            segments.emplace_back(follows ? points[i - 1] : m * points[i - 1], follows ? points[i] : m * points[i]);
        }
    }
    std::vector<uint8_t> grey(static_cast<size_t>(kStrokeStageWidth) * kStrokeStageHeight, 255);
    for (const auto& [a, b] : segments) {
        // The segment's band, bounded in stage pixels.
        glm::dvec2 lo(1e9), hi(-1e9);
        for (const glm::dvec2 corner : {a + glm::dvec2(-half, -half), a + glm::dvec2(half, half), b + glm::dvec2(-half, half),
                                        b + glm::dvec2(half, -half), a + glm::dvec2(-half, half), a + glm::dvec2(half, -half),
                                        b + glm::dvec2(-half, -half), b + glm::dvec2(half, half)}) {
            const glm::dvec2 s = (follows ? m * corner : corner) + kStrokeCentre;
            lo = glm::min(lo, s);
            hi = glm::max(hi, s);
        }
        const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(lo.x))), y0 = std::max(0, static_cast<int32_t>(std::floor(lo.y)));
        const int32_t x1 = std::min(kStrokeStageWidth - 1, static_cast<int32_t>(std::ceil(hi.x)));
        const int32_t y1 = std::min(kStrokeStageHeight - 1, static_cast<int32_t>(std::ceil(hi.y)));
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                const glm::dvec2 p = glm::dvec2(x + 0.5, y + 0.5) - kStrokeCentre;
                if (DistanceToSegment(follows ? inverse * p : p, a, b) <= half) {
                    grey[static_cast<size_t>(y) * kStrokeStageWidth + x] = 0;
                }
            }
        }
    }
    return grey;
}

}  // namespace talvo::render::test
