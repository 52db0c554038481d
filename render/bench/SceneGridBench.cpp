// Visible-set queries of a render scene through its spatial grid, against the plainest fair
// baseline: one pass over a contiguous array of every entity's world bounds. Both answer the same
// views, and the benchmark stops with an error if their answers differ.
//
// Warm runs repeat the views with the caches as the queries leave them; cold runs push the grid
// (or the array) out of the caches before every query, the same way for both sides, and time the
// query alone: the eviction only reads, so that neither side pays for writing back the evicter's
// dirty lines, and the clock is read once before the start, so that a cold clock is not timed
// either (it costs about a microsecond, as much as a cold grid query itself). The baseline is
// timed outside the benchmark loop, a few passes over the views, so it neither runs in every
// iteration nor disturbs the grid's caches. Counters: grid_us and scan_us per query, their ratio
// (scan / grid) and the entities found per query.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <random>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "platform/DriverMemory.h"
#include "render/models/LoadingProxyModel.h"
#include "render/bench/ThreadCpuTime.h"
#include "render/scene/SceneImpl.h"

namespace talvo::render {
namespace {

constexpr int kEntityCount = 100000;
constexpr int kEntitiesPerGroup = 1000;
constexpr double kCanvasSize = 20000.0;
constexpr double kGroupSize = 2000.0;
constexpr int kViewsPerIteration = 16;
constexpr int kScanPasses = 3;
constexpr int kColdIterations = 8;

// A canvas of groups (topics) of 1,000 shapes each, 5 to 120 units large; each group spreads its
// shapes over 2,000 units square somewhere on a 20,000-unit canvas. Beside the scene, the world
// bounds of every entity in one contiguous array: the baseline's data.
struct Canvas {
    explicit Canvas(int entityCount) : entityCount(entityCount) {
        std::mt19937 random(5);
        std::uniform_real_distribution<double> position(0.0, kCanvasSize - kGroupSize);
        std::uniform_real_distribution<double> local(0.0, kGroupSize);
        std::uniform_real_distribution<float> size(5.0f, 120.0f);
        for (int i = 0; i < 64; ++i) {
            const float w = size(random), h = size(random);
            models.push_back(std::make_unique<LoadingProxyModelImpl>(
                TBounds2D<float>(glm::vec2(0.0f), glm::vec2(w, h)), nullptr));
        }
        const int groupCount = std::max(1, entityCount / kEntitiesPerGroup);
        std::vector<EntityGroupImpl*> groups;
        for (int g = 0; g < groupCount; ++g) {
            groups.push_back(scene.CreateEntityGroup());
            groups.back()->SetTransform(Affine2D(glm::dvec2(position(random), position(random))));
        }
        for (int i = 0; i < entityCount - groupCount; ++i) {
            EntityImpl* e = scene.CreateEntity(models[i % models.size()].get());
            groups[i % groupCount]->AddChild(e);
            e->SetTransform(Affine2D(glm::dvec2(local(random), local(random))));
        }
        scene.UpdateGrid();
        for (const std::unique_ptr<EntityImpl>& e : scene.GetEntities()) {
            bounds.push_back(e->GetWorldBounds());
            entities.push_back(e.get());
        }
    }

    int entityCount;
    std::vector<std::unique_ptr<LoadingProxyModelImpl>> models;
    SceneImpl scene;
    std::vector<TBounds2D<double>> bounds;
    std::vector<EntityImpl*> entities;
};

// One canvas at a time: the large ones are made once for all the runs that use them.
Canvas& GetCanvas(int entityCount) {
    // The program keeps blocks up to 32 MiB in malloc's arenas from its start; without that, a grid
    // built first in the process would map fresh pages for its arrays on every build and time the
    // page faults, and the figures would depend on the order the cases run in.
    static const bool memoryKept = (platform::KeepFrameMemoryMapped(), true);
    static_cast<void>(memoryKept);
    static std::unique_ptr<Canvas> canvas;
    if (!canvas || canvas->entityCount != entityCount) {
        canvas.reset();
        canvas = std::make_unique<Canvas>(entityCount);
    }
    return *canvas;
}

std::vector<TBounds2D<double>> Views(double zoom) {
    std::mt19937 random(9);
    const double side = kCanvasSize / zoom;
    std::uniform_real_distribution<double> corner(0.0, kCanvasSize - side);
    std::vector<TBounds2D<double>> views;
    for (int i = 0; i < kViewsPerIteration; ++i) {
        const glm::dvec2 at(corner(random), corner(random));
        views.emplace_back(at, at + glm::dvec2(side, side * 0.75));
    }
    return views;
}

void ScanContiguous(const Canvas& canvas, const TBounds2D<double>& view, std::vector<EntityImpl*>& out) {
    const size_t n = canvas.bounds.size();
    for (size_t i = 0; i < n; ++i) {
        if (canvas.bounds[i].Intersects(view)) out.push_back(canvas.entities[i]);
    }
}

// Reads through a buffer larger than the last-level cache.
void EvictCaches() {
    static std::vector<uint8_t> trash(96 << 20, 1);
    uint32_t sum = 0;
    for (size_t i = 0; i < trash.size(); i += 64) sum += trash[i];
    benchmark::DoNotOptimize(sum);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The eviction pushes out the clock's own code and data too, and a cold clock read costs about a
// microsecond, much of it after the start time was taken: reading it once beforehand keeps that
// out of the time of both sides, which only a query as short as the grid's would notice.
void WarmClock() { benchmark::DoNotOptimize(std::chrono::steady_clock::now()); }

// Seconds for answering every view, each after an eviction when `cold`; `found` grows by the
// entities found.
template <class Query>
double TimeQueries(const std::vector<TBounds2D<double>>& views, bool cold, std::vector<EntityImpl*>& out,
                   double& found, Query query) {
    double seconds = 0.0;
    for (const TBounds2D<double>& view : views) {
        if (cold) EvictCaches();
        out.clear();
        WarmClock();
        const auto start = std::chrono::steady_clock::now();
        query(view, out);
        benchmark::DoNotOptimize(out.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        found += double(out.size());
    }
    return seconds;
}

// True when the grid and the scan return the same set for every view.
bool SameAnswers(const Canvas& canvas, const std::vector<TBounds2D<double>>& views) {
    std::vector<EntityImpl*> grid, scan;
    for (const TBounds2D<double>& view : views) {
        grid.clear();
        scan.clear();
        canvas.scene.QueryGrid(view, grid);
        ScanContiguous(canvas, view, scan);
        std::sort(grid.begin(), grid.end());
        std::sort(scan.begin(), scan.end());
        if (grid != scan) return false;
    }
    return true;
}

// Zoom z shows 1 / z of the canvas's width.
void RunVisibleSet(benchmark::State& state, int entityCount, double zoom, bool cold) {
    const Canvas& canvas = GetCanvas(entityCount);
    const std::vector<TBounds2D<double>> views = Views(zoom);
    if (!SameAnswers(canvas, views)) {
        state.SkipWithError("the grid and the scan disagree");
        return;
    }
    std::vector<EntityImpl*> out;
    out.reserve(canvas.entities.size());
    double gridSeconds = 0.0, found = 0.0;
    for (auto _ : state) {
        const double seconds =
            TimeQueries(views, cold, out, found, [&](const auto& v, auto& o) { canvas.scene.QueryGrid(v, o); });
        gridSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    double scanSeconds = 0.0, scanFound = 0.0;
    for (int pass = 0; pass < kScanPasses; ++pass) {
        scanSeconds += TimeQueries(views, cold, out, scanFound, [&](const auto& v, auto& o) { ScanContiguous(canvas, v, o); });
    }
    const double queries = double(state.iterations()) * kViewsPerIteration;
    const double gridUs = gridSeconds / queries * 1e6;
    const double scanUs = scanSeconds / (kScanPasses * kViewsPerIteration) * 1e6;
    state.counters["grid_us"] = gridUs;
    state.counters["scan_us"] = scanUs;
    state.counters["ratio"] = scanUs / gridUs;
    state.counters["found"] = found / queries;  // entities per query, groups and root included
}

// 100,000 entities at zooms 1 to 1024, warm (arg 2 = 0) and cold (arg 2 = 1).
void BM_VisibleSet(benchmark::State& state) {
    RunVisibleSet(state, kEntityCount, double(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_VisibleSet)
    ->ArgsProduct({{1, 16, 256, 1024}, {0}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisibleSet)
    ->ArgsProduct({{16, 256, 1024}, {1}})
    ->Iterations(kColdIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// How the query cost grows with the entity count at a fixed deep zoom (warm): 10,000 to 1,000,000
// entities on the same canvas.
void BM_VisibleSetScaling(benchmark::State& state) { RunVisibleSet(state, int(state.range(0)), 1024.0, false); }
BENCHMARK(BM_VisibleSetScaling)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Building the grid against bulk-loading a Boost.Geometry R-tree (R*-tree nodes of 16, the
// packing constructor) with the same entities of the same canvas, and their warm visible-set
// queries at zooms 16, 256 and 1024. The grid is built as the scene builds it (the same bounds
// and levels, every entity filed at once); the R-tree's time includes gathering its values from
// the entities. Five builds of each, interleaved; counters: the median build times and their
// ratio (grid / rtree, goal at most 1.5), the lowest and highest ratio of a pair, the time of
// filing the entities one by one instead (once, for comparison), and the query
// time ratio (rtree / grid: above 1 when the grid answers faster). Times are the thread's CPU
// time: on a shared machine the wall clock also counts waiting for a core.
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using RPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using RBox = bg::model::box<RPoint>;
using RValue = std::pair<RBox, EntityImpl*>;
using RTree = bgi::rtree<RValue, bgi::rstar<16>>;

TBounds2D<double> BenchWorldBounds(EntityImpl* e) {
    e->UpdateWorldTransform();
    return e->GetWorldBounds();
}

RBox ToBox(const TBounds2D<double>& b) { return RBox(RPoint(b.min.x, b.min.y), RPoint(b.max.x, b.max.y)); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_GridBuildVsRTree(benchmark::State& state) {
    Canvas& canvas = GetCanvas(int(state.range(0)));
    const EntityGrid& sceneGrid = *canvas.scene.GetGrid();
    std::vector<EntityImpl*> all;
    canvas.scene.GetAllEntities(all);
    std::vector<double> gridTimes, treeTimes, pairs;
    std::optional<EntityGrid> grid;
    std::unique_ptr<RTree> tree;
    for (auto _ : state) {
        for (int run = 0; run < 5; ++run) {
            grid.reset();
            double start = ThreadCpuSeconds();
            grid.emplace(sceneGrid.GetBounds(), sceneGrid.GetLevelCount(), BenchWorldBounds);
            grid->Build(all);
            const double gridSeconds = (ThreadCpuSeconds() - start);
            tree.reset();
            start = ThreadCpuSeconds();
            std::vector<RValue> values;
            values.reserve(all.size());
            for (EntityImpl* e : all) values.emplace_back(ToBox(BenchWorldBounds(e)), e);
            tree = std::make_unique<RTree>(values.begin(), values.end());
            const double treeSeconds = (ThreadCpuSeconds() - start);
            gridTimes.push_back(gridSeconds);
            treeTimes.push_back(treeSeconds);
            pairs.push_back(gridSeconds / treeSeconds);
        }
    }
    {
        // For comparison, once: filing the entities one by one, as grids were built before.
        EntityGrid oneByOne(sceneGrid.GetBounds(), sceneGrid.GetLevelCount(), BenchWorldBounds);
        const double start = ThreadCpuSeconds();
        for (EntityImpl* e : all) oneByOne.Insert(e);
        oneByOne.Compact();
        state.counters["grid_insert_build_ms"] = (ThreadCpuSeconds() - start) * 1e3;
    }
    std::sort(pairs.begin(), pairs.end());
    const double gridMs = Median(gridTimes) * 1e3, treeMs = Median(treeTimes) * 1e3;
    state.counters["grid_build_ms"] = gridMs;
    state.counters["rtree_build_ms"] = treeMs;
    state.counters["build_ratio"] = gridMs / treeMs;
    state.counters["build_ratio_lo"] = pairs.front();
    state.counters["build_ratio_hi"] = pairs.back();
    // Warm queries of both over the same views, a few passes each.
    for (double zoom : {16.0, 256.0, 1024.0}) {
        const std::vector<TBounds2D<double>> views = Views(zoom);
        std::vector<EntityImpl*> out;
        std::vector<RValue> hits;
        double gridSeconds = 0.0, treeSeconds = 0.0;
        // A whole pass over the views at a time: a CPU clock read costs as much as a deep query.
        for (int pass = 0; pass < 20; ++pass) {
            double start = ThreadCpuSeconds();
            for (const TBounds2D<double>& view : views) {
                out.clear();
                grid->Query(view, out);
                benchmark::DoNotOptimize(out.data());
            }
            gridSeconds += ThreadCpuSeconds() - start;
            start = ThreadCpuSeconds();
            for (const TBounds2D<double>& view : views) {
                hits.clear();
                tree->query(bgi::intersects(ToBox(view)), std::back_inserter(hits));
                benchmark::DoNotOptimize(hits.data());
            }
            treeSeconds += ThreadCpuSeconds() - start;
        }
        state.counters["query_ratio_z" + std::to_string(int(zoom))] = treeSeconds / gridSeconds;
    }
}
BENCHMARK(BM_GridBuildVsRTree)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvo::render
