// The whole tile pyramid of a real photograph at 5120 x 5120 and 16384 x 16384, as the tiled
// mipmap generator makes it: every tile of every dynamic level and the small static levels, in
// one decode through the progressive mip pyramid, with job-system workers on every core but one
// helping (they encode the tiles and take bands of the resampling) and the source decoded on a
// thread of its own. The source is a JPEG (so the tiles are JPEG at quality 95, as the generator
// writes them for a JPEG source) or a PNG (PNG tiles).
//
// Each iteration times, one after the other so that a loaded machine weighs on all alike:
// - decoding the source alone ("wall_ratio" = the pyramid's elapsed time over it; goal: at most 2);
// - when `vips` is on the PATH, `vips dzsave --tile-size 512 --overlap 8` of the same file, once
//   with its default tiles (JPEG at quality 75: "vips_ratio") and once with tiles of our format
//   and quality (JPEG at 95 or PNG: "vips_same_ratio"), and its peak memory beside ours.
// Ratios are medians over the iterations, with their range; "cpu_ratio" sets the CPU time of all
// the pyramid's threads against the decode's, which a loaded machine moves far less.
//
// The photograph is Debian's gnome-backgrounds Infinite-Sea (4096 x 4096; TALVO_BENCH_PYRAMID_PHOTO
// names another), resampled with the project's own resampler to each size and encoded as JPEG
// (quality 90) and PNG (RGB, libpng's filters); the files are kept in $TMPDIR between runs.

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/fs/FileStream.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/path/Path.h"
#include "foundation/scheduler/EngineScheduler.h"
#include "image/bench/BenchSupport.h"
#include "image/bench/SideBySide.h"
#include "image/codecs/ImageRegistry.h"
#include "image/png/PNGWriter.h"
#include "image/resample/Resampler.h"
#include "image/tiles/MipLevels.h"
#include "image/tiles/MipmapJobs.h"

namespace talvo::image {
namespace {

constexpr const char* kDefaultPhoto = "/usr/share/backgrounds/Infinite-Sea_by_Aury88.jpg";
constexpr int32_t kUpscaleRows = 64;

double ProcessCpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string PhotoPath() {
    const char* chosen = std::getenv("TALVO_BENCH_PYRAMID_PHOTO");
    return chosen != nullptr && *chosen != '\0' ? chosen : kDefaultPhoto;
}

// Streams the photograph resampled to side x side, 64 rows at a time, to `put(row)`.
template <class PutRow>
void UpscaledRows(const ImageData& photo, int32_t side, PutRow put) {
    Resampler resampler;
    resampler.Setup(photo.width, photo.height, side, side);
    std::vector<uint8_t> block(static_cast<size_t>(side) * 4 * kUpscaleRows);
    for (int32_t first = 0; first < side; first += kUpscaleRows) {
        const int32_t last = std::min(side - 1, first + kUpscaleRows - 1);
        resampler.Process(first, last, photo.Row(resampler.FirstSourceRow(first)), photo.stride, block.data(),
                          side * 4);
        for (int32_t y = first; y <= last; ++y) put(block.data() + static_cast<size_t>(y - first) * side * 4);
    }
}

void WriteJpeg(const ImageData& photo, int32_t side, const std::string& file) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) std::abort();
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = static_cast<JDIMENSION>(side);
    cinfo.image_height = static_cast<JDIMENSION>(side);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    UpscaledRows(photo, side, [&](const uint8_t* row) {
        auto* sample = const_cast<JSAMPLE*>(row);
        jpeg_write_scanlines(&cinfo, &sample, 1);
    });
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);
}

void WritePng(const ImageData& photo, int32_t side, const std::string& file) {
    std::unique_ptr<File> out = FileSystem::Get().OpenFile(Path(Root::None, file), FileOpenMode::FS_WRITE);
    if (!out) std::abort();
    FileStream stream(*out, 1 << 20);
    PNG::ImageWriter writer;
    if (!writer.Init(stream, side, side, 3, PNG::Compression::Filtered, 0)) std::abort();
    UpscaledRows(photo, side, [&](const uint8_t* row) {
        if (!writer.WriteRow(row)) std::abort();
    });
    if (!writer.Finish()) std::abort();
}

// The photograph at side x side in `format`, made once; empty when there is no photograph.
std::string PyramidSource(int32_t side, ImageFileFormat format) {
    const bool jpeg = format == ImageFileFormat::JPEG;
    const std::string file =
        bench::TempDir() + "/talvo-pyramid-photo-" + std::to_string(side) + (jpeg ? "-q90.jpg" : "-rgb.png");
    if (std::filesystem::exists(file)) return file;
    const ImageDataPtr photo = LoadImage(Path(Root::None, PhotoPath()), ImageAllocPadding::Exact);
    if (!photo) return {};
    const std::string part = file + ".part";
    if (jpeg) {
        WriteJpeg(*photo, side, part);
    } else {
        WritePng(*photo, side, part);
    }
    std::filesystem::rename(part, file);
    return file;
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

// Every tile file and the static levels, as the generator asks for them.
void BuildPyramid(const Path& source, int32_t side, ImageFileFormat format, const std::string& folder,
                  int32_t helpers) {
    const std::vector<TileLayout> layouts = ComputeLevelLayouts(side, side, {});
    const int32_t first = FindFirstStaticLevel(layouts);
    const std::atomic<bool> notCancelled{false};
    const render::MipmapWriterJobResult tiles = render::MipmapWriterJob::Execute(
        {.source = source,
         .tileFolder = Path(Root::None, folder),
         .levels = std::vector<TileLayout>(layouts.begin(), layouts.begin() + first),
         .format = format,
         .progressive = true,
         .encodeHelpers = helpers,
         .staticLevels = render::SmallMipmapLoaderJobInput{
             .level = first,
             .levelCount = static_cast<int32_t>(layouts.size()) - first,
             .format = format,
             .flags = render::MipmapLoadFlags::Progressive,
             .source = source,
             .cacheFolder = Path(Root::None, folder),
             .levels = std::vector<TileLayout>(layouts.begin(), layouts.begin() + first + 1)}},
        notCancelled);
    if (tiles.failed || tiles.staticLevels.IsFailed()) std::abort();
}

bool HaveVips() {
    return std::system("command -v vips >/dev/null 2>&1") == 0;
}

struct Run {
    double seconds = 0;
    int64_t peakKb = 0;
};

// `vips dzsave` of the source into `folder`, its tiles named by `suffix` (empty: its default).
Run Vips(const std::string& source, const std::string& folder, const std::string& suffix) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<std::string> args = {"vips", "dzsave", source, folder + "/out", "--tile-size", "512", "--overlap", "8"};
    if (!suffix.empty()) {
        args.emplace_back("--suffix");
        args.push_back(suffix);
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const double start = WallNow();
    const pid_t child = fork();
    if (child == 0) {
        execvp("vips", argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::abort();
    }
    Run run{.seconds = WallNow() - start, .peakKb = usage.ru_maxrss};
    std::filesystem::remove_all(folder);
    return run;
}

void SetRatio(benchmark::State& state, const std::string& name, const std::vector<double>& ratios) {
    if (ratios.empty()) return;
    state.counters[name] = bench::Median(ratios);
    state.counters[name + "_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters[name + "_max"] = *std::max_element(ratios.begin(), ratios.end());
}

void BM_PhotoPyramid(benchmark::State& state, int32_t side, ImageFileFormat format) {
    const std::string file = PyramidSource(side, format);
    if (file.empty()) {
        state.SkipWithError(("no photograph at " + PhotoPath() + " (install gnome-backgrounds)").c_str());
        return;
    }
    const bool jpeg = format == ImageFileFormat::JPEG;
    const bool vips = HaveVips();
    const Path source(Root::None, file);
    const std::string folder = bench::TempDir() + "/talvo-bench-pyramid-tiles";
    const std::string vipsFolder = bench::TempDir() + "/talvo-bench-pyramid-vips";

    // Helpers: every core but the one the pyramid's own thread runs on.
    const auto helpers = static_cast<int32_t>(std::max(2u, std::thread::hardware_concurrency()) - 1);
    JobSystem jobs;
    EngineScheduler main;
    IJobSystem* previous = JobSystem::SetInstance(&jobs);
    JobSystemParams params;
    params.number_of_workers = helpers;
    jobs.Start(&main, params);

    std::vector<double> decodeRatios, cpuRatios, vipsRatios, vipsSameRatios, pyramidMs, decodeMs;
    int64_t peakKb = 0, vipsPeakKb = 0, vipsSamePeakKb = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        double start = WallNow();
        double cpu = ProcessCpuNow();
        DecodeAlone(source);
        const double decode = WallNow() - start;
        const double decodeCpu = ProcessCpuNow() - cpu;

        bench::ResetPeakRss();
        start = WallNow();
        cpu = ProcessCpuNow();
        BuildPyramid(source, side, format, folder, helpers);
        const double pyramid = WallNow() - start;
        cpuRatios.push_back((ProcessCpuNow() - cpu) / decodeCpu);
        peakKb = std::max(peakKb, bench::PeakRssKb());
        std::filesystem::remove_all(folder);

        decodeRatios.push_back(pyramid / decode);
        pyramidMs.push_back(pyramid * 1000);
        decodeMs.push_back(decode * 1000);
        if (vips) {
            const Run byDefault = Vips(file, vipsFolder, "");
            const Run same = Vips(file, vipsFolder, jpeg ? ".jpg[Q=95]" : ".png");
            vipsRatios.push_back(pyramid / byDefault.seconds);
            vipsSameRatios.push_back(pyramid / same.seconds);
            vipsPeakKb = std::max(vipsPeakKb, byDefault.peakKb);
            vipsSamePeakKb = std::max(vipsSamePeakKb, same.peakKb);
        }
    }
    jobs.Stop();
    main.Shutdown();
    JobSystem::SetInstance(previous == &jobs ? nullptr : previous);

    state.counters["helpers"] = helpers;
    state.counters["decode_ms"] = bench::Median(decodeMs);
    state.counters["pyramid_ms"] = bench::Median(pyramidMs);
    SetRatio(state, "wall_ratio", decodeRatios);
    // The CPU time of every thread of the process over the decode's: the work, whatever the load.
    SetRatio(state, "cpu_ratio", cpuRatios);
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
    if (vips) {
        SetRatio(state, "vips_ratio", vipsRatios);
        SetRatio(state, "vips_same_ratio", vipsSameRatios);
        state.counters["vips_peak_MB"] = static_cast<double>(vipsPeakKb) / 1024;
        state.counters["vips_same_peak_MB"] = static_cast<double>(vipsSamePeakKb) / 1024;
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / (1024 * 1024);
}

#define PYRAMID_BENCH(name, side, format, iterations)                                   \
    BENCHMARK_CAPTURE(BM_PhotoPyramid, name, side, ImageFileFormat::format)             \
        ->Unit(benchmark::kMillisecond)                                                 \
        ->Iterations(iterations)

PYRAMID_BENCH(Jpeg_5120, 5120, JPEG, 7);
PYRAMID_BENCH(Png_5120, 5120, PNG, 7);
PYRAMID_BENCH(Jpeg_16384, 16384, JPEG, 3);
PYRAMID_BENCH(Png_16384, 16384, PNG, 3);

}  // namespace
}  // namespace talvo::image
