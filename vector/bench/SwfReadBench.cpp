// Reading every tag and record of an SWF file's first frame next to zlib inflating the same body
// alone, timed side by side in one run: fifteen runs of each, interleaved, and the median of the
// pairs' ratios ("ratio", ours over zlib; goal at most 1.5), with the lowest and highest ratio of a
// pair ("ratio_lo", "ratio_hi"). Inputs: the largest outside test file (acid-large, 3.3 MB, its
// first frame a 3.2 MB DEFINEBITS picture), the outside case of heavy tessellation (one shape of
// many edges), a generated file of 10,000 curved shapes and one of 10,000 rectangles in 40 colours
// (very compressible, so zlib is quick and reading is most of the work).
// The program's road: the XVG load job itself (XVGLoaderJob::Execute: the file opened and read,
// its shapes converted, bounds computed, display lists merged) on the rectangles and the heavy
// tessellation written to a file, against zlib inflating the body from memory (goal at most 5).
// "peak_growth_kb" is how much the process's peak memory grew during the runs.
// Diagnostics: MIN_RATIO=1 gives the best of 60 runs each; PARSE_ONLY=1 the best time reading the
// same body stored plain (no inflation); INFLATE_ONLY=1 the inflating reader against zlib alone;
// PROFILE_OURS=1 only reads, for a profiler. Malloc is set as the program sets it at its start;
// "--default_malloc" keeps glibc's own settings.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchSwf.h"
#include "foundation/base/ProgramMalloc.h"
#include "vector/io/StreamReader.h"
#include "vector/load/XVGLoaderJob.h"
#include "vector/io/ZStream.h"
#include "vector/testing/FirstFrameReader.h"

namespace {

using talvo::xvg::InputMemoryStream;
using talvo::xvg::bench::GenerateRectangles;
using talvo::xvg::bench::GenerateShapes;
using talvo::xvg::bench::Now;
namespace test = talvo::xvg::test;

int64_t ReadStatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size()));
    }
    return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::filesystem::path OutsideCase(const char* name) {
    const char* custom = std::getenv("TALVO_TESTDATA");
    return (custom != nullptr ? std::filesystem::path(custom) : std::filesystem::path(TALVO_SOURCE_DIR) / "../shared/testdata") /
           "swf/render" / name / "test.swf";
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

test::FirstFrameSummary ReadFrame(const std::vector<uint8_t>& file) {
    InputMemoryStream source(file.data(), static_cast<uint32_t>(file.size()));
    return test::ReadFirstFrame(source, false);
}

// Inflates the body's first `bytes` bytes into a reused buffer: the work any reader must do.
size_t InflateBody(const std::vector<uint8_t>& file, int64_t bytes) {
    z_stream z{};
    inflateInit(&z);
    std::array<uint8_t, 65536> out{};
    z.next_in = const_cast<Bytef*>(file.data() + 8);
    z.avail_in = static_cast<uInt>(file.size() - 8);
    size_t total = 0;
    int result = Z_OK;
    while (result == Z_OK && static_cast<int64_t>(total) < bytes) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        result = inflate(&z, Z_NO_FLUSH);
        total += out.size() - z.avail_out;
    }
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
    return total;
}

template <class Ours>
void SideBySide(benchmark::State& state, Ours&& ours, const std::vector<uint8_t>& file, int64_t bodyBytes);

void RunSideBySide(benchmark::State& state, const std::vector<uint8_t>& file) {
    if (file.size() < 8 || file[0] != 'C') {
        state.SkipWithError("input missing (the outside test data ../shared/testdata/swf is absent?)");
        return;
    }
    const test::FirstFrameSummary probe = ReadFrame(file);
    if (probe.status != test::FirstFrameStatus::Complete) {
        state.SkipWithError("the first frame did not read to its end");
        return;
    }
    if (std::getenv("INFLATE_ONLY") != nullptr) {
        std::vector<double> a, b;
        for (int i = 0; i < 30; ++i) {
            double t = Now();
            InputMemoryStream source(file.data() + 8, static_cast<uint32_t>(file.size() - 8));
            talvo::xvg::BufferedStreamReader buffered(&source);
            talvo::xvg::ZStreamReader z(&buffered);
            std::array<uint8_t, 8192> sink{};
            while (z.Read(sink.data(), sink.size()) > 0) {}
            a.push_back(Now() - t);
            t = Now();
            InflateBody(file, probe.bodyBytesRead);
            b.push_back(Now() - t);
        }
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        state.counters["zreader_ms"] = a[a.size() / 2] * 1e3;
        state.counters["zlib_ms"] = b[b.size() / 2] * 1e3;
        for (auto _ : state) {}
        return;
    }
    if (std::getenv("MIN_RATIO") != nullptr) {
        double a = 1e9, b = 1e9;
        for (int i = 0; i < 60; ++i) {
            double t = Now();
            benchmark::DoNotOptimize(ReadFrame(file).records);
            a = std::min(a, Now() - t);
            t = Now();
            InflateBody(file, probe.bodyBytesRead);
            b = std::min(b, Now() - t);
        }
        state.counters["min_ours"] = a * 1e3;
        state.counters["min_zlib"] = b * 1e3;
        state.counters["min_ratio"] = a / b;
        for (auto _ : state) {}
        return;
    }
    if (std::getenv("PARSE_ONLY") != nullptr) {
        // The same body stored plain: the reading alone, without inflation.
        std::vector<uint8_t> plain(file.begin(), file.begin() + 8);
        plain[0] = 'F';
        plain.resize(8 + static_cast<size_t>(probe.bodyBytesRead) + 64);
        uLongf size = static_cast<uLongf>(plain.size() - 8);
        uncompress(plain.data() + 8, &size, file.data() + 8, static_cast<uLong>(file.size() - 8));
        plain.resize(8 + size);
        double a = 1e9;
        const int runs = std::getenv("PROFILE_OURS") != nullptr ? 600 : 60;
        for (int i = 0; i < runs; ++i) {
            const double t = Now();
            benchmark::DoNotOptimize(ReadFrame(plain).records);
            a = std::min(a, Now() - t);
        }
        state.counters["min_parse"] = a * 1e3;
        for (auto _ : state) {}
        return;
    }
    if (std::getenv("PROFILE_OURS") != nullptr) {
        for (int i = 0; i < 300; ++i) benchmark::DoNotOptimize(ReadFrame(file).records);
        return;
    }
    SideBySide(state, [&file] { benchmark::DoNotOptimize(ReadFrame(file).records); }, file, probe.bodyBytesRead);
    state.counters["body_mb"] = static_cast<double>(probe.bodyBytesRead) / 1e6;
    state.counters["records"] = static_cast<double>(probe.records);
    state.counters["tags"] = static_cast<double>(probe.tags.size());
}

// Fifteen runs of `ours` and of zlib inflating `bodyBytes` of the file's body, interleaved.
template <class Ours>
void SideBySide(benchmark::State& state, Ours&& ours, const std::vector<uint8_t>& file, int64_t bodyBytes) {
    std::vector<double> oursTimes, theirs;
    const int64_t rssBefore = ReadStatusKb("VmRSS:");
    ResetPeak();
    for (auto _ : state) {
        for (int run = 0; run < 15; ++run) {
            double t = Now();
            ours();
            oursTimes.push_back(Now() - t);
            t = Now();
            benchmark::DoNotOptimize(InflateBody(file, bodyBytes));
            theirs.push_back(Now() - t);
        }
    }
    const int64_t peakGrowth = ReadStatusKb("VmHWM:") - rssBefore;
    // The spread of the side-by-side pairs: on a loaded machine single runs wander.
    std::vector<double> pairs;
    for (size_t i = 0; i < oursTimes.size(); ++i) pairs.push_back(oursTimes[i] / theirs[i]);
    std::sort(pairs.begin(), pairs.end());
    state.counters["ratio"] = pairs[pairs.size() / 2];
    state.counters["ratio_lo"] = pairs.front();
    state.counters["ratio_hi"] = pairs.back();
    std::sort(oursTimes.begin(), oursTimes.end());
    std::sort(theirs.begin(), theirs.end());
    state.counters["ours_ms"] = oursTimes[oursTimes.size() / 2] * 1e3;
    state.counters["zlib_ms"] = theirs[theirs.size() / 2] * 1e3;
    state.counters["peak_growth_kb"] = static_cast<double>(peakGrowth);
}

// The XVG load job on the file written to a temporary folder, against inflating its body.
void RunLoadJob(benchmark::State& state, const std::vector<uint8_t>& file) {
    if (file.size() < 8 || file[0] != 'C') {
        state.SkipWithError("input missing (the outside test data ../shared/testdata/swf is absent?)");
        return;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("talvo-swf-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path swf = folder / "test.swf";
    std::ofstream(swf, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
    const talvo::xvg::XVGLoaderJobInput input{talvo::Path(talvo::Root::None, swf.string()),
                                               talvo::Path(talvo::Root::None, (folder / "bitmaps").string())};
    const std::atomic<bool> cancelled(false);
    size_t placements = 0;
    const talvo::xvg::XVGLoaderJobResult probe = talvo::xvg::XVGLoaderJob::Execute(input, cancelled);
    if (probe.status != talvo::xvg::SwfLoadStatus::Ok) {
        state.SkipWithError("the file did not load");
    } else {
        SideBySide(
            state,
            [&] {
                talvo::xvg::XVGLoaderJobResult result = talvo::xvg::XVGLoaderJob::Execute(input, cancelled);
                placements = result.frameDef.displayList.size();
            },
            file, ReadFrame(file).bodyBytesRead);
        state.counters["placements_after_merge"] = static_cast<double>(placements);
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

void BM_LargestTestFileFirstFrameVsInflate(benchmark::State& state) {
    static const std::vector<uint8_t> file = ReadFile(OutsideCase("acid-large"));
    RunSideBySide(state, file);
}
BENCHMARK(BM_LargestTestFileFirstFrameVsInflate)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TenThousandShapesVsInflate(benchmark::State& state) {
    static const std::vector<uint8_t> file = GenerateShapes(10000);
    RunSideBySide(state, file);
}
BENCHMARK(BM_TenThousandShapesVsInflate)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HeavyTessellationVsInflate(benchmark::State& state) {
    static const std::vector<uint8_t> file = ReadFile(OutsideCase("simple_shapes_heavy_tesselation"));
    RunSideBySide(state, file);
}
BENCHMARK(BM_HeavyTessellationVsInflate)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TenThousandRectanglesVsInflate(benchmark::State& state) {
    static const std::vector<uint8_t> file = GenerateRectangles(10000, 40);
    RunSideBySide(state, file);
}
BENCHMARK(BM_TenThousandRectanglesVsInflate)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadJobTenThousandRectanglesVsInflate(benchmark::State& state) {
    static const std::vector<uint8_t> file = GenerateRectangles(10000, 40);
    RunLoadJob(state, file);
}
BENCHMARK(BM_LoadJobTenThousandRectanglesVsInflate)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadJobHeavyTessellationVsInflate(benchmark::State& state) {
    static const std::vector<uint8_t> file = ReadFile(OutsideCase("simple_shapes_heavy_tesselation"));
    RunLoadJob(state, file);
}
BENCHMARK(BM_LoadJobHeavyTessellationVsInflate)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Malloc is set as the program sets it at its start: the load job runs in this process, and without
// it a run times fresh mappings of the large lists a load grows (a merged shape's contours) that the
// program keeps mapped. "--default_malloc" keeps glibc's own settings.
int main(int argc, char** argv) {
    char** const end =
        std::remove_if(argv, argv + argc, [](const char* arg) { return std::strcmp(arg, "--default_malloc") == 0; });
    const bool programMalloc = end == argv + argc;
    argc = static_cast<int>(end - argv);
    if (programMalloc) talvo::UseProgramMalloc();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
