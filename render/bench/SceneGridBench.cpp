// Visible-set queries of a render scene of 100,000 entities through its spatial grid, against a scan
// of every entity's world bounds, at several zoom levels. The counters give both times per query and
// their ratio (scan time / grid time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "render/models/LoadingProxyModel.h"
#include "render/scene/SceneImpl.h"

namespace talvo::render {
namespace {

constexpr int kEntityCount = 100000;
constexpr int kGroupCount = 100;
constexpr double kCanvasSize = 20000.0;
constexpr double kGroupSize = 2000.0;
constexpr int kViewsPerIteration = 16;

// A canvas of 100 groups (topics) of 1,000 shapes each, 5 to 120 units large; each group spreads its
// shapes over 2,000 units square somewhere on the canvas.
struct Canvas {
    Canvas() {
        std::mt19937 random(5);
        std::uniform_real_distribution<double> position(0.0, kCanvasSize - kGroupSize);
        std::uniform_real_distribution<double> local(0.0, kGroupSize);
        std::uniform_real_distribution<float> size(5.0f, 120.0f);
        for (int i = 0; i < 64; ++i) {
            const float w = size(random), h = size(random);
            models.push_back(std::make_unique<LoadingProxyModelImpl>(
                TBounds2D<float>(glm::vec2(0.0f), glm::vec2(w, h)), nullptr));
        }
        std::vector<EntityGroupImpl*> groups;
        for (int g = 0; g < kGroupCount; ++g) {
            groups.push_back(scene.CreateEntityGroup());
            groups.back()->SetTransform(Affine2D(glm::dvec2(position(random), position(random))));
        }
        for (int i = 0; i < kEntityCount - kGroupCount; ++i) {
            EntityImpl* e = scene.CreateEntity(models[i % models.size()].get());
            groups[i % kGroupCount]->AddChild(e);
            e->SetTransform(Affine2D(glm::dvec2(local(random), local(random))));
        }
        scene.UpdateGrid();
    }

    std::vector<std::unique_ptr<LoadingProxyModelImpl>> models;
    SceneImpl scene;
};

Canvas& GetCanvas() {
    static Canvas canvas;
    return canvas;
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

void Scan(SceneImpl& scene, const TBounds2D<double>& view, std::vector<EntityImpl*>& out) {
    for (const std::unique_ptr<EntityImpl>& e : scene.GetEntities()) {
        e->UpdateWorldTransform();
        if (e->GetWorldBounds().Intersects(view)) out.push_back(e.get());
    }
}

// Seconds for answering every view; `found` grows by the entities found.
template <class Query>
double TimeQueries(const std::vector<TBounds2D<double>>& views, std::vector<EntityImpl*>& out, double& found,
                   Query query) {
    const auto start = std::chrono::steady_clock::now();
    for (const TBounds2D<double>& view : views) {
        out.clear();
        query(view, out);
        found += double(out.size());
        benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Zoom z shows 1 / z of the canvas's width.
void BM_VisibleSet(benchmark::State& state) {
    SceneImpl& scene = GetCanvas().scene;
    const std::vector<TBounds2D<double>> views = Views(double(state.range(0)));
    std::vector<EntityImpl*> out;
    out.reserve(kEntityCount);
    double gridSeconds = 0.0, scanSeconds = 0.0;
    double found = 0.0, scanFound = 0.0;
    for (auto _ : state) {
        const double grid = TimeQueries(views, out, found, [&](const auto& v, auto& o) { scene.QueryGrid(v, o); });
        scanSeconds += TimeQueries(views, out, scanFound, [&](const auto& v, auto& o) { Scan(scene, v, o); });
        gridSeconds += grid;
        state.SetIterationTime(grid);
    }
    const double queries = double(state.iterations()) * kViewsPerIteration;
    state.counters["grid_us"] = gridSeconds / queries * 1e6;
    state.counters["scan_us"] = scanSeconds / queries * 1e6;
    state.counters["ratio"] = scanSeconds / gridSeconds;
    state.counters["found"] = found / queries;  // entities per query, groups and root included
    if (found != scanFound) state.SkipWithError("the grid and the scan disagree");
}
BENCHMARK(BM_VisibleSet)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace talvo::render
