// Reading every tag and record of an SWF file's first frame next to zlib inflating the same body
// alone, timed side by side in one run: fifteen runs of each, interleaved, and the ratio of their
// medians ("ratio", ours over zlib; goal at most 1.5), with the lowest and highest ratio of a pair
// ("ratio_lo", "ratio_hi"). Inputs: the largest outside test file
// (acid-large, 3.3 MB, its first frame a 3.2 MB DEFINEBITS picture) and a generated file of 10,000
// shapes. "peak_growth_kb" is how much the process's peak memory grew during the reads.
// Diagnostics: MIN_RATIO=1 gives the best of 60 runs each; PARSE_ONLY=1 the best time reading the
// same body stored plain (no inflation); INFLATE_ONLY=1 the inflating reader against zlib alone;
// PROFILE_OURS=1 only reads, for a profiler.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchSwf.h"
#include "vector/io/StreamReader.h"
#include "vector/io/ZStream.h"
#include "vector/swf/FirstFrameReader.h"

namespace {

using talvo::xvg::InputMemoryStream;
using talvo::xvg::bench::GenerateShapes;
using talvo::xvg::bench::Now;
namespace swf = talvo::xvg::swf;

int64_t ReadStatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size()));
    }
    return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::vector<uint8_t> LargestTestFile() {
    const char* custom = std::getenv("TALVO_TESTDATA");
    const std::filesystem::path path =
        (custom != nullptr ? std::filesystem::path(custom) : std::filesystem::path(TALVO_SOURCE_DIR) / "../shared/testdata") /
        "swf/render/acid-large/test.swf";
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

swf::FirstFrameSummary ReadFrame(const std::vector<uint8_t>& file) {
    InputMemoryStream source(file.data(), static_cast<uint32_t>(file.size()));
    return swf::ReadFirstFrame(source, false);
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

void RunSideBySide(benchmark::State& state, const std::vector<uint8_t>& file) {
    if (file.size() < 8 || file[0] != 'C') {
        state.SkipWithError("input missing (the outside test data ../shared/testdata/swf is absent?)");
        return;
    }
    const swf::FirstFrameSummary probe = ReadFrame(file);
    if (probe.status != swf::FirstFrameStatus::Complete) {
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
    std::vector<double> ours, theirs;
    const int64_t rssBefore = ReadStatusKb("VmRSS:");
    ResetPeak();
    for (auto _ : state) {
        for (int run = 0; run < 15; ++run) {
            double t = Now();
            benchmark::DoNotOptimize(ReadFrame(file).records);
            ours.push_back(Now() - t);
            t = Now();
            benchmark::DoNotOptimize(InflateBody(file, probe.bodyBytesRead));
            theirs.push_back(Now() - t);
        }
    }
    const int64_t peakGrowth = ReadStatusKb("VmHWM:") - rssBefore;
    // The spread of the side-by-side pairs: on a loaded machine single runs wander.
    std::vector<double> pairs;
    for (size_t i = 0; i < ours.size(); ++i) pairs.push_back(ours[i] / theirs[i]);
    std::sort(pairs.begin(), pairs.end());
    state.counters["ratio_lo"] = pairs.front();
    state.counters["ratio_hi"] = pairs.back();
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    const double oursMedian = ours[ours.size() / 2];
    const double theirsMedian = theirs[theirs.size() / 2];
    state.counters["ratio"] = oursMedian / theirsMedian;
    state.counters["ours_ms"] = oursMedian * 1e3;
    state.counters["zlib_ms"] = theirsMedian * 1e3;
    state.counters["body_mb"] = static_cast<double>(probe.bodyBytesRead) / 1e6;
    state.counters["records"] = static_cast<double>(probe.records);
    state.counters["tags"] = static_cast<double>(probe.tags.size());
    state.counters["peak_growth_kb"] = static_cast<double>(peakGrowth);
}

void BM_LargestTestFileFirstFrameVsInflate(benchmark::State& state) {
    static const std::vector<uint8_t> file = LargestTestFile();
    RunSideBySide(state, file);
}
BENCHMARK(BM_LargestTestFileFirstFrameVsInflate)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TenThousandShapesVsInflate(benchmark::State& state) {
    static const std::vector<uint8_t> file = GenerateShapes(10000);
    RunSideBySide(state, file);
}
BENCHMARK(BM_TenThousandShapesVsInflate)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
