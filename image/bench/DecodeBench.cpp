// Decoding a 4096 x 4096 synthetic PNG and JPEG through the registry, premultiplying and building
// the whole mip chain, timed side by side with libpng's and libjpeg's own decode of the same bytes
// alone; "ratio" is ours over theirs (goal: at most 1.5); PhotoBench does the same on a photograph.
// A second benchmark streams a 16384 x 16384 PNG row by row and reports the process's peak memory while it runs ("peak_MB"), which must stay far
// below the 1 GiB the whole picture would take.

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/fs/FileStream.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/Log.h"
#include "image/codecs/ImageRegistry.h"
#include "image/data/PixelOps.h"
#include "image/jpeg/JPEGWriter.h"
#include "image/png/PNGWriter.h"
#include "image/bench/BenchSupport.h"
#include "image/bench/SideBySide.h"

namespace talvo::image {
namespace {

using bench::Now;
using bench::PeakRssKb;
using bench::ResetPeakRss;
using bench::Seconds;

constexpr int32_t kSide = 4096;

// A photo-like RGBA picture: smooth gradients with some noise, partly translucent.
ImageDataPtr MakePicture() {
    ImageDataPtr image = ImageDataPtr::Create(kSide, kSide, 4, ImageAllocPadding::Exact);
    uint32_t state = 12345;
    for (int32_t y = 0; y < kSide; ++y) {
        uint8_t* p = image->Row(y);
        for (int32_t x = 0; x < kSide; ++x, p += 4) {
            state = state * 1664525u + 1013904223u;
            const int32_t noise = static_cast<int32_t>(state >> 28);
            p[0] = static_cast<uint8_t>((x >> 4) + noise);
            p[1] = static_cast<uint8_t>((y >> 4) + noise);
            p[2] = static_cast<uint8_t>(((x + y) >> 5) + noise);
            p[3] = static_cast<uint8_t>(x < kSide / 2 ? 255 : 128 + noise);
        }
    }
    return image;
}

const std::vector<uint8_t>& PngBytes() {
    static const std::vector<uint8_t> bytes = [] {
        ImageDataPtr image = MakePicture();
        return PNG::EncodeImage(kSide, kSide, image->stride, image->Pixels(), 4, false).bytes;
    }();
    return bytes;
}

const std::vector<uint8_t>& JpegBytes() {
    static const std::vector<uint8_t> bytes = [] {
        ImageDataPtr image = MakePicture();
        return JPEG::EncodeImage(kSide, kSide, image->stride, image->Pixels(), 90).bytes;
    }();
    return bytes;
}

using bench::LibjpegAlone;
using bench::LibpngAlone;
using bench::SideBySide;

void BM_Png4096DecodePremultiplyMipsVsLibpng(benchmark::State& state) {
    SideBySide(state, ImageFileFormat::PNG, PngBytes(), LibpngAlone);
}
BENCHMARK(BM_Png4096DecodePremultiplyMipsVsLibpng)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Jpeg4096DecodePremultiplyMipsVsLibjpeg(benchmark::State& state) {
    SideBySide(state, ImageFileFormat::JPEG, JpegBytes(), LibjpegAlone);
}
BENCHMARK(BM_Jpeg4096DecodePremultiplyMipsVsLibjpeg)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Png16384ProgressivePeakMemory(benchmark::State& state) {
    const std::string file = bench::WriteHugePng("talvo-bench-16k.png");
    int64_t rows = 0;
    int64_t before = 0, peak = 0;
    for (auto _ : state) {
        ResetPeakRss();
        before = PeakRssKb();
        uint32_t sum = 0;
        InlineImageLoaderCallbacks callbacks([](const ImageFileInfo&) { return true; },
                                             [&](const uint8_t* row) {
                                                 sum += row[0] + row[16383 * 4];
                                                 ++rows;
                                                 return true;
                                             });
        if (!LoadImageProgressive(Path(Root::None, file), callbacks)) std::abort();
        benchmark::DoNotOptimize(sum);
        peak = PeakRssKb();
    }
    std::remove(file.c_str());
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
    state.counters["rss_before_MB"] = static_cast<double>(before) / 1024;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
    state.counters["whole_image_MB"] = 16384.0 * 16384.0 * 4 / (1024 * 1024);
}
BENCHMARK(BM_Png16384ProgressivePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace talvo::image

int main(int argc, char** argv) {
    talvo::log::SetEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
