// Reading every tag and record of an SWF file's first frame next to zlib inflating the same body
// alone, timed side by side in one run: fifteen runs of each, interleaved, and the ratio of their
// medians ("ratio", ours over zlib; goal at most 1.5), with the lowest and highest ratio of a pair
// ("ratio_lo", "ratio_hi"). Inputs: the largest outside test file
// (acid-large, 3.3 MB, its first frame a 3.2 MB DEFINEBITS picture) and a generated file of 10,000
// shapes. "peak_growth_kb" is how much the process's peak memory grew during the reads.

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

#include "vector/io/StreamReader.h"
#include "vector/io/ZStream.h"
#include "vector/swf/FirstFrameReader.h"

namespace {

using talvo::xvg::InputMemoryStream;
namespace swf = talvo::xvg::swf;

double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int64_t ReadStatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size()));
    }
    return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Bit-level writer for the generated file.
class Bits {
public:
    void UB(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (pos_ == 0) bytes.push_back(0);
            if ((v >> i) & 1u) bytes.back() |= static_cast<uint8_t>(0x80u >> pos_);
            pos_ = (pos_ + 1) % 8;
        }
    }
    void SB(int32_t v, int n) { UB(static_cast<uint32_t>(v) & ((1u << n) - 1u), n); }
    void Align() { pos_ = 0; }
    void U8(uint32_t v) {
        Align();
        bytes.push_back(static_cast<uint8_t>(v));
    }
    void U16(uint32_t v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xffff);
        U16(v >> 16);
    }
    std::vector<uint8_t> bytes;

private:
    int pos_ = 0;
};

void Tag(Bits& out, uint16_t code, const std::vector<uint8_t>& body) {
    out.U16(static_cast<uint32_t>(code << 6) | 63u);
    out.U32(static_cast<uint32_t>(body.size()));
    out.Align();
    out.bytes.insert(out.bytes.end(), body.begin(), body.end());
}

// 10,000 DEFINESHAPE3 tags, each a filled and stroked outline of 24 straight and curved edges with
// a gradient and a solid fill, each placed once; then SHOWFRAME and END. Compressed ("CWS").
std::vector<uint8_t> GenerateShapes(int32_t count) {
    Bits tags;
    uint32_t seed = 12345;
    auto next = [&seed](int32_t range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(range)) - range / 2;
    };
    for (int32_t id = 1; id <= count; ++id) {
        Bits s;
        s.U16(static_cast<uint32_t>(id));
        s.UB(16, 5);
        for (int32_t v : {0, 4000, 0, 4000}) s.SB(v, 16);
        s.U8(2);  // fills: a solid and a linear gradient
        s.U8(0);
        for (int32_t c : {next(256) + 128, next(256) + 128, 40, 255}) s.U8(static_cast<uint32_t>(c));
        s.U8(0x10);
        s.UB(0, 1);  // identity matrix
        s.UB(0, 1);
        s.UB(0, 5);
        s.Align();
        s.UB(0, 2);
        s.UB(0, 2);
        s.UB(2, 4);
        for (int32_t r : {0, 255}) {
            s.U8(static_cast<uint32_t>(r));
            for (int32_t c : {r, 0, 255 - r, 255}) s.U8(static_cast<uint32_t>(c));
        }
        s.U8(1);  // one line
        s.U16(20);
        for (int32_t c : {0, 0, 0, 255}) s.U8(static_cast<uint32_t>(c));
        s.UB(2, 4);
        s.UB(1, 4);
        s.UB(0, 1);  // style change: move, fill1, line
        s.UB(0b01101, 5);
        s.UB(14, 5);
        s.SB(next(4000), 14);
        s.SB(next(4000), 14);
        s.UB(static_cast<uint32_t>(1 + (id & 1)), 2);
        s.UB(1, 1);
        for (int32_t e = 0; e < 24; ++e) {
            s.UB(1, 1);
            if (e % 3 == 2) {
                s.UB(0, 1);
                s.UB(10, 4);
                for (int32_t k = 0; k < 4; ++k) s.SB(next(1000), 12);
            } else {
                s.UB(1, 1);
                s.UB(10, 4);
                s.UB(1, 1);
                s.SB(next(1000), 12);
                s.SB(next(1000), 12);
            }
        }
        s.UB(0, 6);  // END
        s.Align();
        Tag(tags, 32, s.bytes);
        Bits place;
        place.U8(0x06);
        place.U16(static_cast<uint32_t>(id));
        place.U16(static_cast<uint32_t>(id));
        place.UB(0, 1);
        place.UB(0, 1);
        place.UB(16, 5);
        place.SB(next(20000), 16);
        place.SB(next(20000), 16);
        place.Align();
        Tag(tags, 26, place.bytes);
    }
    tags.U16(1 << 6);
    tags.U16(0);
    Bits header;
    header.UB(16, 5);
    for (int32_t v : {0, 11000, 0, 8000}) header.SB(v, 16);
    header.U16(24 << 8);
    header.U16(1);
    std::vector<uint8_t> body = header.bytes;
    body.insert(body.end(), tags.bytes.begin(), tags.bytes.end());
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::vector<uint8_t> file{'C', 'W', 'S', 10};
    const auto length = static_cast<uint32_t>(body.size() + 8);
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(length >> (8 * i)));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, body.data(), static_cast<uLong>(body.size()), 6);
    file.insert(file.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
    return file;
}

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
