// The XVG load job's work next to its parts, timed side by side in one run (nine runs of each,
// interleaved; medians):
// - a generated file of 1,000 shapes: read, loaded into a frame, bounded, merged and turned into
//   its entity tree, against the same file's first frame read alone ("ratio", job over read);
// - three shapes of 1,000 points each merged into one placement of 3,000 points, against copying
//   those 3,000 points once ("ratio", merge over copy).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "BenchSwf.h"
#include "vector/entities/XVGEntityFactory.h"
#include "vector/io/StreamReader.h"
#include "vector/load/SwfLoader.h"
#include "vector/merge/XVGMerger.h"
#include "vector/model/FrameBounds.h"
#include "vector/testing/FirstFrameReader.h"

namespace {

using namespace talvo;
using talvo::xvg::bench::Now;

template <class Ours, class Theirs>
void SideBySide(benchmark::State& state, Ours ours, Theirs theirs) {
    std::vector<double> a, b;
    for (auto _ : state) {
        for (int run = 0; run < 9; ++run) {
            double t = Now();
            ours();
            a.push_back(Now() - t);
            t = Now();
            theirs();
            b.push_back(Now() - t);
        }
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    state.counters["ratio"] = a[a.size() / 2] / b[b.size() / 2];
    state.counters["ours_ms"] = a[a.size() / 2] * 1e3;
    state.counters["baseline_ms"] = b[b.size() / 2] * 1e3;
}

void BM_XVGJobVsRead(benchmark::State& state) {
    static const std::vector<uint8_t> file = xvg::bench::GenerateShapes(1000);
    size_t nodes = 0;
    SideBySide(
        state,
        [&] {
            xvg::InputMemoryStream source(file.data(), static_cast<uint32_t>(file.size()));
            xvg::SwfLoadResult loaded = xvg::LoadSwf(xvg::SwfLoadParams{}, source);
            benchmark::DoNotOptimize(xvg::ComputeFrameBounds(loaded.frameDef));
            xvg::XVGMerger(loaded.frameDef, xvg::kMergedShapeMaxPoints).Merge();
            nodes = xvg::CreateXVGEntities(loaded.frameDef).root.children.size();
        },
        [&] {
            xvg::InputMemoryStream source(file.data(), static_cast<uint32_t>(file.size()));
            benchmark::DoNotOptimize(xvg::test::ReadFirstFrame(source, false).records);
        });
    state.counters["merged_placements"] = static_cast<double>(nodes);
}
BENCHMARK(BM_XVGJobVsRead)->Unit(benchmark::kMillisecond)->Iterations(1);

std::unique_ptr<geometry::Shape2D> Polyline(int points) {
    auto shape = geometry::Shape2D::Create();
    shape->MoveTo({0.0, 0.0});
    for (int i = 1; i < points; ++i) shape->LineTo({i % 10, (i / 10) % 10});
    return shape;
}

void BM_MergeThreeShapesVsCopy(benchmark::State& state) {
    std::vector<std::unique_ptr<geometry::Shape2D>> sources;
    for (int i = 0; i < 3; ++i) sources.push_back(Polyline(1000));
    // The frames are made ahead, so that only the merge is timed.
    std::vector<xvg::FrameDef> frames(9);
    for (xvg::FrameDef& frame : frames) {
        for (int32_t id = 1; id <= 3; ++id) {
            xvg::ShapeDef& def = frame.shapes[id];
            def.id = id;
            def.shape = sources[static_cast<size_t>(id - 1)]->Clone();
            xvg::InstanceDef p;
            p.characterId = id;
            p.kind = xvg::InstanceKind::Shape;
            p.depth = static_cast<uint16_t>(id);
            p.matrix[2][0] = 10.0f * static_cast<float>(id);
            frame.displayList.push_back(p);
        }
    }
    size_t next = 0;
    uint32_t mergedPoints = 0;
    size_t placements = 0;
    SideBySide(
        state,
        [&] {
            xvg::FrameDef& frame = frames[next++ % frames.size()];
            xvg::XVGMerger(frame, xvg::kMergedShapeMaxPoints).Merge();
            mergedPoints = xvg::ShapePointCount(*frame.shapes.begin()->second.shape);
            placements = frame.displayList.size();
        },
        [&] {
            // The least any merge does: the three shapes' points copied once into one array.
            std::vector<glm::dvec2> all;
            all.reserve(3000);
            for (const auto& s : sources) {
                for (const geometry::Contour& c : s->GetContours()) all.insert(all.end(), c.points.begin(), c.points.end());
            }
            benchmark::DoNotOptimize(all.data());
        });
    state.counters["merged_points"] = mergedPoints;
    state.counters["placements"] = static_cast<double>(placements);
}
BENCHMARK(BM_MergeThreeShapesVsCopy)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
