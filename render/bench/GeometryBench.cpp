// Flattening, stroking and tessellating typical canvas shapes, each against a fair baseline, with
// the ratios printed after the table:
// - flattening: nanoseconds per output point of the curved outline against the straight one;
// - tessellation: the whole shape tessellation against the same library passes on the raw libraries
//   (a GLU boundary pass under the contour's winding rule, then triangulation of those boundaries
//   under the same rule; for a stroke, the offsetting of the outline into its stroke outlines on
//   raw Clipper and their triangulation), on the same flattened outlines, with no bookkeeping
//   around them. For the stroked shape the ratio against the GLU passes alone is printed too: the
//   offsetting is library work both sides do, so only the first ratio measures our own cost.

#include <benchmark/benchmark.h>

#include <GL/glu.h>
#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geometry/ContourFlattener.h"
#include "geometry/GluTessellator.h"
#include "geometry/PathStroker.h"
#include "geometry/Shape2D.h"
#include "geometry/ShapeLOD.h"
#include "geometry/Tessellation.h"
#include "render/backend/GeometryNames.h"
#include "render/bench/ThreadCpuTime.h"
#include "render/bench/VariedArtProgram.h"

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
    s.SetContourTag(static_cast<uint32_t>(WindingTag::NonZero));  // as glyph outlines are filled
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

// Counter ns_per_point: the time per point of the outlines made.
void BM_Flatten(benchmark::State& state, Shape2D (*make)()) {
    Shape2D s = make();
    size_t points = 0;
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        std::vector<Polyline> lines = FlattenAll(s);
        points = 0;
        for (const Polyline& l : lines) points += l.size();
        benchmark::DoNotOptimize(lines);
    }
    const double seconds = ThreadCpuSeconds() - start;
    state.counters["points"] = double(points);
    state.counters["ns_per_point"] = seconds * 1e9 / double(state.iterations()) / double(points);
}
BENCHMARK_CAPTURE(BM_Flatten, path1000, PathOf1000Points);
BENCHMARK_CAPTURE(BM_Flatten, curvedPath1000, CurvedPathOf1000Points);
BENCHMARK_CAPTURE(BM_Flatten, glyph, GlyphOutline);

// An open path (the outline cut before its end) stroked with a butt start and a round end.
void BM_Stroke(benchmark::State& state, Shape2D (*make)(), LineCap startCap, LineCap endCap) {
    std::vector<Polyline> lines = FlattenAll(make());
    for (Polyline& l : lines) l.pop_back();
    PathStroker stroker;
    stroker.precision = GetShapeLODParams(kLOD).strokerPrecision;
    StrokeStyle style(FillStyle(Color(0.0f, 0.0f, 0.0f, 1.0f)), 2.0f, startCap, endCap, LineJoin::Miter, 3.0f);
    for (auto _ : state) benchmark::DoNotOptimize(stroker.GetStroke(lines, style));
}
BENCHMARK_CAPTURE(BM_Stroke, path1000, PathOf1000Points, LineCap::Butt, LineCap::Round);
BENCHMARK_CAPTURE(BM_Stroke, path1000SameCaps, PathOf1000Points, LineCap::Round, LineCap::Round);
BENCHMARK_CAPTURE(BM_Stroke, curvedPath1000, CurvedPathOf1000Points, LineCap::Butt, LineCap::Round);
BENCHMARK_CAPTURE(BM_Stroke, glyph, GlyphOutline, LineCap::Butt, LineCap::Round);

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
    s.SetStrokeStyle(StrokeStyle(FillStyle(Color(0.0f, 0.0f, 0.0f, 1.0f)), 4.0f, LineCap::Round, LineCap::Round, LineJoin::Round, 3.0f));
    return s;
}
BENCHMARK_CAPTURE(BM_Tessellate, path1000FillAndStroke, PathWithStroke);

void APIENTRY RawBegin(GLenum, void*) {}
void APIENTRY RawEdge(GLboolean, void*) {}
void APIENTRY RawEnd(void*) {}

// The fair baseline of BM_Tessellate: the GLU passes the shape tessellation makes, on raw GLU.
struct RawPasses {
    std::vector<std::vector<GLdouble>> contours;  // the boundary pass's output
    std::vector<GLdouble>* current = nullptr;
    std::vector<const GLdouble*> triangles;
    std::vector<std::vector<GLdouble>> combined;
};
void APIENTRY BoundaryBegin(GLenum, void* data) {
    auto* raw = static_cast<RawPasses*>(data);
    raw->current = &raw->contours.emplace_back();
}
void APIENTRY BoundaryVertex(void* v, void* data) {
    const auto* c = static_cast<const GLdouble*>(v);
    static_cast<RawPasses*>(data)->current->insert(static_cast<RawPasses*>(data)->current->end(), {c[0], c[1], 0.0});
}
void APIENTRY TriangleVertex(void* v, void* data) { static_cast<RawPasses*>(data)->triangles.push_back(static_cast<const GLdouble*>(v)); }
void APIENTRY PassCombine(GLdouble c[3], void*[4], GLfloat[4], void** out, void* data) {
    auto* raw = static_cast<RawPasses*>(data);
    raw->combined.push_back({c[0], c[1], c[2]});
    *out = raw->combined.back().data();
}

GLenum GluWinding(Winding w) {
    switch (w) {
        case Winding::NonZero: return GLU_TESS_WINDING_NONZERO;
        case Winding::Positive: return GLU_TESS_WINDING_POSITIVE;
        case Winding::Negative: return GLU_TESS_WINDING_NEGATIVE;
        default: return GLU_TESS_WINDING_ODD;
    }
}

void RunGluPass(GLUtesselator* tess, RawPasses& raw, std::vector<std::vector<GLdouble>>& contours, GLenum winding,
                bool boundaryOnly) {
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, winding);
    gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, boundaryOnly ? GL_TRUE : GL_FALSE);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA,
                    reinterpret_cast<_GLUfuncptr>(boundaryOnly ? BoundaryBegin : RawBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA,
                    reinterpret_cast<_GLUfuncptr>(boundaryOnly ? BoundaryVertex : TriangleVertex));
    gluTessBeginPolygon(tess, &raw);
    for (std::vector<GLdouble>& c : contours) {
        gluTessBeginContour(tess);
        for (size_t i = 0; i < c.size(); i += 3) gluTessVertex(tess, &c[i], &c[i]);
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
}

std::vector<std::vector<GLdouble>> CoordsOf(const std::vector<Polyline>& lines) {
    std::vector<std::vector<GLdouble>> coords;
    for (const Polyline& l : lines) {
        std::vector<GLdouble>& c = coords.emplace_back();
        for (glm::dvec2 p : l) c.insert(c.end(), {p.x, p.y, 0.0});
    }
    return coords;
}

ClipperLib::JoinType ClipperJoin(LineJoin join) {
    switch (join) {
        case LineJoin::Square: return ClipperLib::jtSquare;
        case LineJoin::Miter: return ClipperLib::jtMiter;
        default: return ClipperLib::jtRound;
    }
}

// The stroke of closed outlines on raw Clipper, as the stroker asks for it (its integer scale, arc
// tolerance and joins), into GLU's coordinates.
struct RawStroke {
    RawStroke(const std::vector<Polyline>& lines, const StrokeStyle& style, double scale)
        : miterLimit(style.miterLimit), join(ClipperJoin(style.join)), delta(style.width * 0.5 * scale),
          inverse(1.0 / scale) {
        for (const Polyline& l : lines) {
            ClipperLib::Path& path = paths.emplace_back();
            for (glm::dvec2 p : l) path.emplace_back(ClipperLib::cInt(p.x * scale), ClipperLib::cInt(p.y * scale));
        }
    }
    std::vector<std::vector<GLdouble>> Outlines() const {
        ClipperLib::ClipperOffset offset(miterLimit, 0.25);
        offset.AddPaths(paths, join, ClipperLib::etClosedLine);
        ClipperLib::Paths solution;
        offset.Execute(solution, delta);
        std::vector<std::vector<GLdouble>> coords;
        for (const ClipperLib::Path& path : solution) {
            std::vector<GLdouble>& c = coords.emplace_back();
            for (const ClipperLib::IntPoint& q : path) c.insert(c.end(), {double(q.X) * inverse, double(q.Y) * inverse, 0.0});
        }
        return coords;
    }
    ClipperLib::Paths paths;
    double miterLimit;
    ClipperLib::JoinType join;
    double delta, inverse;
};

// `offsetStroke` false: the stroke's outlines are made beforehand, and only the GLU passes are timed.
void BM_GluPasses(benchmark::State& state, Shape2D (*make)(), bool offsetStroke) {
    const Shape2D s = make();
    const Contour& contour = s.GetContours()[0];
    const GLenum winding = GluWinding(WindingFromTag(contour.tag));
    std::vector<Polyline> lines = FlattenAll(s);
    std::vector<std::vector<GLdouble>> outline = CoordsOf(lines);
    std::unique_ptr<RawStroke> stroke;
    std::vector<std::vector<GLdouble>> strokeOutline;
    if (contour.strokeStyle != 0) {
        PathStroker stroker;
        stroker.precision = GetShapeLODParams(kLOD).strokerPrecision;
        const StrokeStyle& style = s.GetStrokeStyle(contour.strokeStyle);
        stroke = std::make_unique<RawStroke>(lines, style, stroker.GetScale(style));
        strokeOutline = stroke->Outlines();
    }
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(RawEdge));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(RawEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(PassCombine));
    RawPasses raw;
    for (auto _ : state) {
        raw = RawPasses();
        RunGluPass(tess, raw, outline, winding, true);
        std::vector<std::vector<GLdouble>> boundaries = std::move(raw.contours);
        RunGluPass(tess, raw, boundaries, winding, false);
        if (stroke && offsetStroke) strokeOutline = stroke->Outlines();
        if (stroke) RunGluPass(tess, raw, strokeOutline, GLU_TESS_WINDING_ODD, false);
        benchmark::DoNotOptimize(raw.triangles.data());
    }
    state.counters["triangles"] = double(raw.triangles.size() / 3);
    gluDeleteTess(tess);
}
BENCHMARK_CAPTURE(BM_GluPasses, path1000, PathOf1000Points, true);
BENCHMARK_CAPTURE(BM_GluPasses, curvedPath1000, CurvedPathOf1000Points, true);
BENCHMARK_CAPTURE(BM_GluPasses, glyph, GlyphOutline, true);
BENCHMARK_CAPTURE(BM_GluPasses, path1000FillAndStroke, PathWithStroke, true);
BENCHMARK_CAPTURE(BM_GluPasses, path1000FillAndStrokeGluOnly, PathWithStroke, false);

// Keeps each repetition's CPU time and counters so the ratios can be printed after the table. A
// ratio pairs repetition i of one benchmark with repetition i of the other (main interleaves the
// repetitions at random, so a pair ran under about the same load) and is printed as the median
// and range of those pairs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                const std::string name = run.run_name.str();
                const int64_t repetition = run.repetition_index;
                if (!run.error_occurred) {
                    timeNs_[name][repetition] = run.GetAdjustedCPUTime() * TimeUnitToNs(run.time_unit);
                    const auto perPoint = run.counters.find("ns_per_point");
                    if (perPoint != run.counters.end()) perPointNs_[name][repetition] = perPoint->second.value;
                }
                if (run.repetitions <= 1) shown.push_back(run);
            } else if (run.aggregate_name == "median") {
                shown.push_back(run);
            }
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }
    void Print() const {
        PrintRatio("flatten    curved against straight, ns per point", perPointNs_, "BM_Flatten/curvedPath1000",
                   "BM_Flatten/path1000", 1.0);
        for (const char* shape : {"path1000", "curvedPath1000", "glyph", "path1000FillAndStroke"}) {
            PrintRatio(std::string("tessellate ") + shape + " against the raw library passes", timeNs_,
                       std::string("BM_Tessellate/") + shape, std::string("BM_GluPasses/") + shape, 1e3);
        }
        PrintRatio("tessellate path1000FillAndStroke against the GLU passes alone", timeNs_,
                   "BM_Tessellate/path1000FillAndStroke", "BM_GluPasses/path1000FillAndStrokeGluOnly", 1e3);
    }

private:
    using Times = std::map<std::string, std::map<int64_t, double>>;

    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    }
    static std::vector<double> Values(const std::map<int64_t, double>& byRepetition) {
        std::vector<double> values;
        for (const auto& [repetition, value] : byRepetition) values.push_back(value);
        return values;
    }
    // `unit`: what the values are divided by for printing (1e3: ns printed as us).
    static void PrintRatio(const std::string& label, const Times& times, const std::string& measured,
                           const std::string& baseline, double unit) {
        const auto a = times.find(measured);
        const auto b = times.find(baseline);
        if (a == times.end() || b == times.end()) return;
        std::vector<double> ratios;
        for (const auto& [repetition, value] : a->second) {
            const auto other = b->second.find(repetition);
            if (other != b->second.end() && other->second > 0.0) ratios.push_back(value / other->second);
        }
        if (ratios.empty()) return;
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("%s: %.1f against %.1f, ratio %.2f (range %.2f..%.2f over %zu runs)\n", label.c_str(),
                    Median(Values(a->second)) / unit, Median(Values(b->second)) / unit, Median(ratios), *low, *high,
                    ratios.size());
    }
    static double TimeUnitToNs(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kSecond: return 1e9;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kMicrosecond: return 1e3;
            default: return 1.0;
        }
    }
    Times timeNs_;
    Times perPointNs_;
};

}  // namespace
}  // namespace talvo::render

// Nine repetitions interleaved at random unless the command line says otherwise. Started with
// --draw-varied-art, the binary is the Cairo program of the whole-process benchmark instead.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], talvo::render::bench::kDrawVariedArtFlag) == 0) {
        return talvo::render::bench::DrawVariedArtFile(argv[2], argv[3]);
    }
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    auto given = [&](const char* flag) {
        return std::any_of(argv + 1, argv + argc, [&](const char* a) { return std::strncmp(a, flag, std::strlen(flag)) == 0; });
    };
    if (!given("--benchmark_repetitions")) args.push_back(repetitions.data());
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleaving.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    talvo::render::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Print();
    benchmark::Shutdown();
    return 0;
}
