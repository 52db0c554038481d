// Flattening, stroking and tessellating typical canvas shapes, with the GLU tessellator's own
// triangulation of the same flattened outlines as the floor.

#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <cmath>
#include <vector>

#include "render/geometry/ContourFlattener.h"
#include "render/geometry/PathStroker.h"
#include "render/geometry/Shape2D.h"
#include "render/geometry/ShapeLOD.h"
#include "render/geometry/Tessellation.h"

namespace talvo::render {
namespace {

constexpr int kLOD = 2;

// A closed wavy outline of 1,000 points, as a pencil drawing or an imported polygon brings them.
Shape2D PathOf1000Points() {
    Shape2D s;
    s.ClosePath();
    for (int i = 0; i < 1000; ++i) {
        double a = 2 * M_PI * i / 1000, r = 500 + 40 * std::sin(a * 37);
        glm::dvec2 p(std::cos(a) * r, std::sin(a) * r);
        i == 0 ? s.MoveTo(p) : s.LineTo(p);
    }
    s.SetStyle(FillStyle(Color(0.2f, 0.4f, 0.6f, 1.0f)));
    return s;
}

// The same size of outline drawn with curves: 333 cubic segments (1,000 point entries with the move).
Shape2D CurvedPathOf1000Points() {
    Shape2D s;
    s.ClosePath();
    const int segments = 333;
    auto at = [](double a, double r) { return glm::dvec2(std::cos(a) * r, std::sin(a) * r); };
    s.MoveTo(at(0, 500));
    for (int i = 0; i < segments; ++i) {
        double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * (i + 1) / segments;
        double r = (i % 2) ? 560 : 440;
        s.CubicTo(at(a0 + (a1 - a0) / 3, r), at(a0 + 2 * (a1 - a0) / 3, r), at(a1, 500));
    }
    s.SetStyle(FillStyle(Color(0.2f, 0.4f, 0.6f, 1.0f)));
    return s;
}

// A glyph the size of 64-unit text: an "o" of quadratic curves (outer and inner ring) with a stem.
Shape2D GlyphOutline() {
    Shape2D s;
    s.ClosePath();
    auto ring = [&](double cx, double cy, double rx, double ry, bool reverse) {
        const int n = 8;
        auto pt = [&](double k, double scale) {
            double a = (reverse ? -1 : 1) * 2 * M_PI * k / n;
            return glm::dvec2(cx + std::cos(a) * rx * scale, cy + std::sin(a) * ry * scale);
        };
        s.MoveTo(pt(0, 1));
        for (int k = 0; k < n; ++k) s.QuadTo(pt(k + 0.5, 1.0 / std::cos(M_PI / n)), pt(k + 1, 1));
    };
    ring(24, 24, 20, 22, false);
    ring(24, 24, 12, 15, true);
    s.MoveTo(40, 0);
    s.LineTo(46, 0);
    s.LineTo(46, 46);
    s.LineTo(40, 46);
    s.SetStyle(FillStyle(Color(0.0f, 0.0f, 0.0f, 1.0f)));
    s.SetContourTag(TAG_NONZERO);  // as glyph outlines are filled
    return s;
}

Shape2D RoundedRect() {
    Shape2D s;
    s.MoveTo(0, 0);
    s.AddRoundedRect(400, 300, 24);
    s.SetStyle(FillStyle(Color(1.0f, 1.0f, 1.0f, 1.0f)));
    return s;
}

std::vector<Polyline> FlattenAll(const Shape2D& s) {
    std::vector<Polyline> all;
    for (const Contour& c : s.GetContours()) {
        for (Polyline& p : FlattenContour(c, 1.0, GetShapeLODParams(kLOD).angleTolerance)) all.push_back(std::move(p));
    }
    return all;
}

TessJobResult TessellateAtLOD(const Shape2D& s) {
    const ShapeLODParams& p = GetShapeLODParams(kLOD);
    return Tessellate(s, float(p.strokerPrecision), float(p.angleTolerance), {});
}

void BM_Flatten(benchmark::State& state, Shape2D (*make)()) {
    Shape2D s = make();
    size_t points = 0;
    for (auto _ : state) {
        std::vector<Polyline> lines = FlattenAll(s);
        points = lines.empty() ? 0 : lines[0].size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["points"] = double(points);
}
BENCHMARK_CAPTURE(BM_Flatten, path1000, PathOf1000Points);
BENCHMARK_CAPTURE(BM_Flatten, curvedPath1000, CurvedPathOf1000Points);
BENCHMARK_CAPTURE(BM_Flatten, glyph, GlyphOutline);

// An open path (the outline cut before its end) stroked with a butt start and a round end.
void BM_Stroke(benchmark::State& state, Shape2D (*make)(), int32_t startCap, int32_t endCap) {
    std::vector<Polyline> lines = FlattenAll(make());
    for (Polyline& l : lines) l.pop_back();
    PathStroker stroker;
    stroker.precision = GetShapeLODParams(kLOD).strokerPrecision;
    StrokeStyle style(FillStyle(Color(0.0f, 0.0f, 0.0f, 1.0f)), 2.0f, startCap, endCap, JOIN_MITER, 3.0f);
    for (auto _ : state) benchmark::DoNotOptimize(stroker.GetStroke(lines, style));
}
BENCHMARK_CAPTURE(BM_Stroke, path1000, PathOf1000Points, CAP_BUTT, CAP_ROUND);
BENCHMARK_CAPTURE(BM_Stroke, path1000SameCaps, PathOf1000Points, CAP_ROUND, CAP_ROUND);
BENCHMARK_CAPTURE(BM_Stroke, curvedPath1000, CurvedPathOf1000Points, CAP_BUTT, CAP_ROUND);
BENCHMARK_CAPTURE(BM_Stroke, glyph, GlyphOutline, CAP_BUTT, CAP_ROUND);

void BM_Tessellate(benchmark::State& state, Shape2D (*make)()) {
    Shape2D s = make();
    for (auto _ : state) benchmark::DoNotOptimize(TessellateAtLOD(s));
}
BENCHMARK_CAPTURE(BM_Tessellate, path1000, PathOf1000Points);
BENCHMARK_CAPTURE(BM_Tessellate, curvedPath1000, CurvedPathOf1000Points);
BENCHMARK_CAPTURE(BM_Tessellate, glyph, GlyphOutline);
BENCHMARK_CAPTURE(BM_Tessellate, roundedRect, RoundedRect);

Shape2D PathWithStroke() {
    Shape2D s = PathOf1000Points();
    s.SetStrokeStyle(StrokeStyle(FillStyle(Color(0.0f, 0.0f, 0.0f, 1.0f)), 4.0f, 0, 0, JOIN_ROUND, 3.0f));
    return s;
}
BENCHMARK_CAPTURE(BM_Tessellate, path1000FillAndStroke, PathWithStroke);

// The floor: GLU triangulating the flattened outlines with the least possible bookkeeping.
struct RawOutput {
    std::vector<const GLdouble*> vertices;
};
void APIENTRY RawVertex(void* v, void* data) { static_cast<RawOutput*>(data)->vertices.push_back(static_cast<const GLdouble*>(v)); }
void APIENTRY RawBegin(GLenum, void*) {}
void APIENTRY RawEdge(GLboolean, void*) {}
void APIENTRY RawEnd(void*) {}
void APIENTRY RawCombine(GLdouble c[3], void*[4], GLfloat[4], void** out, void*) {
    static thread_local std::vector<std::vector<GLdouble>> store;
    store.push_back({c[0], c[1], c[2]});
    *out = store.back().data();
}

void BM_GluFloor(benchmark::State& state, Shape2D (*make)(), bool expandRoundedRect) {
    Shape2D s = make();
    if (expandRoundedRect) {  // GLU gets the rounded rectangle as the polygon of its flattened outline
        Shape2D polygon;
        polygon.ClosePath();
        const Contour& c = s.GetContours()[0];
        MeshData strip = RoundedRectMesh(c, float(GetShapeLODParams(kLOD).angleTolerance));
        for (int i = 0; i < strip.GetVertexCount(); i += 2) {
            const PositionVertex* v = strip.GetVertex<PositionVertex>(i);
            i == 0 ? polygon.MoveTo(v->x, v->y) : polygon.LineTo(v->x, v->y);
        }
        for (int i = strip.GetVertexCount() - 1; i > 0; i -= 2) {
            const PositionVertex* v = strip.GetVertex<PositionVertex>(i);
            polygon.LineTo(v->x, v->y);
        }
        s = polygon;
    }
    std::vector<Polyline> lines = FlattenAll(s);
    std::vector<std::vector<GLdouble>> coords;
    for (const Polyline& l : lines) {
        std::vector<GLdouble>& c = coords.emplace_back();
        for (glm::dvec2 p : l) c.insert(c.end(), {p.x, p.y, 0.0});
    }
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(RawBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(RawVertex));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(RawEdge));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(RawEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(RawCombine));
    RawOutput out;
    for (auto _ : state) {
        out.vertices.clear();
        gluTessBeginPolygon(tess, &out);
        for (std::vector<GLdouble>& c : coords) {
            gluTessBeginContour(tess);
            for (size_t i = 0; i < c.size(); i += 3) gluTessVertex(tess, &c[i], &c[i]);
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
        benchmark::DoNotOptimize(out.vertices.data());
    }
    state.counters["triangles"] = double(out.vertices.size() / 3);
    gluDeleteTess(tess);
}
BENCHMARK_CAPTURE(BM_GluFloor, path1000, PathOf1000Points, false);
BENCHMARK_CAPTURE(BM_GluFloor, curvedPath1000, CurvedPathOf1000Points, false);
BENCHMARK_CAPTURE(BM_GluFloor, glyph, GlyphOutline, false);
BENCHMARK_CAPTURE(BM_GluFloor, roundedRect, RoundedRect, true);

}  // namespace
}  // namespace talvo::render

BENCHMARK_MAIN();
