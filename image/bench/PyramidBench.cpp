// The whole tile pyramid of a 16384 x 16384 PNG, as the tiled mipmap generator makes it (every tile
// of every dynamic level and the small static levels, in one decode through the progressive mip
// pyramid), timed side by side with decoding the same file alone; "ratio" is the pyramid over the
// decode (goal: at most 2). "peak_MB" is the process's peak memory while the pyramid is built, to
// set against the 1 GiB the whole RGBA picture would take.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/path/Path.h"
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
size_t BuildPyramid(const Path& source, const std::string& folder) {
    const std::vector<TileLayout> layouts = ComputeLevelLayouts(bench::kHugeSide, bench::kHugeSide, {});
    const int32_t first = FindFirstStaticLevel(layouts);
    const std::atomic<bool> notCancelled{false};
    const render::MipmapWriterJobResult tiles = render::MipmapWriterJob::Execute(
        {.source = source,
         .tileFolder = Path(ROOT_NONE, folder),
         .levels = std::vector<TileLayout>(layouts.begin(), layouts.begin() + first),
         .format = ImageFileFormat::PNG,
         .progressive = true,
         .staticLevels = render::SmallMipmapLoaderJobInput{
             .level = first,
             .levelCount = static_cast<int32_t>(layouts.size()) - first,
             .format = ImageFileFormat::PNG,
             .flags = render::kMipmapProgressive,
             .source = source,
             .cacheFolder = Path(ROOT_NONE, folder),
             .levels = std::vector<TileLayout>(layouts.begin(), layouts.begin() + first + 1)}},
        notCancelled);
    if (tiles.failed || tiles.staticLevels.IsFailed()) std::abort();
    return tiles.tilePaths.size() + 1;
}

void BM_Png16384PyramidVsDecode(benchmark::State& state) {
    const Path source(ROOT_NONE, bench::WriteHugePng("talvo-bench-pyramid-16k.png"));
    const std::string folder = bench::TempDir() + "/talvo-bench-pyramid-tiles";
    double decode = 0, pyramid = 0, decodeWall = 0, pyramidWall = 0;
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
        wall = WallNow();
        tiles = BuildPyramid(source, folder);
        pyramid += bench::Seconds(start);
        pyramidWall += WallNow() - wall;
        peak = std::max(peak, bench::PeakRssKb());
    }
    std::filesystem::remove_all(folder);
    std::remove(source.GetString().c_str());
    const auto n = static_cast<double>(state.iterations());
    state.counters["decode_ms"] = decode / n * 1000;
    state.counters["pyramid_ms"] = pyramid / n * 1000;
    state.counters["ratio"] = pyramid / decode;
    state.counters["wall_ratio"] = pyramidWall / decodeWall;
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
    state.counters["whole_image_MB"] = 16384.0 * 16384.0 * 4 / (1024 * 1024);
}
BENCHMARK(BM_Png16384PyramidVsDecode)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace talvo::image
