// The whole tile pyramid of a 16384 x 16384 PNG, as the tiled mipmap generator makes it (every tile
// of every dynamic level and the small static levels, in one decode through the progressive mip
// pyramid), timed side by side with decoding the same file alone; "ratio" is the pyramid over the
// decode, both in the CPU time of the thread that does them. "peak_MB" is the process's peak
// memory while the pyramid is built, to set against the 1 GiB the whole RGBA picture would take.
// The second case is the generator's own set-up: job-system workers help (they encode the tiles
// and take bands of the resampling) and the source is decoded on a thread of its own, ahead of
// the pyramid; its "wall_ratio" sets the elapsed time of the pyramid against that of the decode
// alone (goal: at most 2), and "cpu_ratio" counts the CPU time of every thread of the process
// against the decode's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/jobs/JobSystem.h"
#include "foundation/path/Path.h"
#include "foundation/scheduler/EngineScheduler.h"
#include "image/bench/BenchSupport.h"
#include "image/codecs/ImageRegistry.h"
#include "image/tiles/MipLevels.h"
#include "image/tiles/MipmapJobs.h"

namespace talvo::image {
namespace {

double WallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void DecodeAlone(const Path& file) {
    uint32_t sum = 0;
    InlineImageLoaderCallbacks callbacks([](const ImageFileInfo&) { return true; },
                                         [&](const uint8_t* row) {
                                             sum += row[0];
                                             return true;
                                         });
    if (!LoadImageProgressive(file, callbacks)) std::abort();
    benchmark::DoNotOptimize(sum);
}

// Returns the number of tile files written, the static levels' file included.
size_t BuildPyramid(const Path& source, const std::string& folder, int32_t helpers) {
    const std::vector<TileLayout> layouts = ComputeLevelLayouts(bench::kHugeSide, bench::kHugeSide, {});
    const int32_t first = FindFirstStaticLevel(layouts);
    const std::atomic<bool> notCancelled{false};
    const render::MipmapWriterJobResult tiles = render::MipmapWriterJob::Execute(
        {.source = source,
         .tileFolder = Path(Root::None, folder),
         .levels = std::vector<TileLayout>(layouts.begin(), layouts.begin() + first),
         .format = ImageFileFormat::PNG,
         .progressive = true,
         .encodeHelpers = helpers,
         .staticLevels = render::SmallMipmapLoaderJobInput{
             .level = first,
             .levelCount = static_cast<int32_t>(layouts.size()) - first,
             .format = ImageFileFormat::PNG,
             .flags = render::MipmapLoadFlags::Progressive,
             .source = source,
             .cacheFolder = Path(Root::None, folder),
             .levels = std::vector<TileLayout>(layouts.begin(), layouts.begin() + first + 1)}},
        notCancelled);
    if (tiles.failed || tiles.staticLevels.IsFailed()) std::abort();
    return tiles.tilePaths.size() + 1;
}

double ProcessCpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void RunPyramidVsDecode(benchmark::State& state, int32_t helpers) {
    // TALVO_BENCH_PYRAMID_PNG names a 16384 x 16384 PNG (a real photograph, say) to use in place
    // of the generated pattern; it is left where it is.
    const char* given = std::getenv("TALVO_BENCH_PYRAMID_PNG");
    const bool generated = given == nullptr || *given == '\0';
    const Path source(Root::None, generated ? bench::WriteHugePng("talvo-bench-pyramid-16k.png") : std::string(given));
    const std::string folder = bench::TempDir() + "/talvo-bench-pyramid-tiles";
    double decode = 0, pyramid = 0, pyramidProcess = 0, decodeWall = 0, pyramidWall = 0;
    int64_t peak = 0;
    size_t tiles = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        double start = bench::Now();
        double wall = WallNow();
        DecodeAlone(source);
        decode += bench::Seconds(start);
        decodeWall += WallNow() - wall;

        bench::ResetPeakRss();
        start = bench::Now();
        const double process = ProcessCpuNow();
        wall = WallNow();
        tiles = BuildPyramid(source, folder, helpers);
        pyramid += bench::Seconds(start);
        pyramidProcess += ProcessCpuNow() - process;
        pyramidWall += WallNow() - wall;
        peak = std::max(peak, bench::PeakRssKb());
    }
    std::filesystem::remove_all(folder);
    if (generated) std::remove(source.GetString().c_str());
    const auto n = static_cast<double>(state.iterations());
    state.counters["decode_ms"] = decode / n * 1000;
    state.counters["pyramid_ms"] = pyramid / n * 1000;
    if (helpers == 0) {
        state.counters["ratio"] = pyramid / decode;
    } else {
        state.counters["helpers"] = helpers;
        state.counters["cpu_ratio"] = pyramidProcess / decode;
        state.counters["pyramid_wall_ms"] = pyramidWall / n * 1000;
    }
    state.counters["wall_ratio"] = pyramidWall / decodeWall;
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
    state.counters["whole_image_MB"] = 16384.0 * 16384.0 * 4 / (1024 * 1024);
}

void BM_Png16384PyramidVsDecode(benchmark::State& state) {
    RunPyramidVsDecode(state, 0);
}
BENCHMARK(BM_Png16384PyramidVsDecode)->Unit(benchmark::kMillisecond)->Iterations(1);

// Helpers: every core but the one the pyramid's own thread runs on.
void BM_Png16384PyramidWithHelpersVsDecode(benchmark::State& state) {
    const auto helpers = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()) - 1);
    JobSystem jobs;
    EngineScheduler main;
    IJobSystem* previous = JobSystem::SetInstance(&jobs);
    JobSystemParams params;
    params.number_of_workers = std::max(helpers, 1);
    jobs.Start(&main, params);
    RunPyramidVsDecode(state, helpers);
    jobs.Stop();
    main.Shutdown();
    JobSystem::SetInstance(previous == &jobs ? nullptr : previous);
}
BENCHMARK(BM_Png16384PyramidWithHelpersVsDecode)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace talvo::image
