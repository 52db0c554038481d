// Decoding a 4096 x 4096 PNG and JPEG through the registry, premultiplying and building the whole
// mip chain, timed side by side with libpng's and libjpeg's own decode of the same bytes alone;
// "ratio" is ours over theirs (goal: at most 1.5). A second benchmark streams a 16384 x 16384 PNG
// row by row and reports the process's peak memory while it runs ("peak_MB"), which must stay far
// below the 1 GiB the whole picture would take.

#include <benchmark/benchmark.h>

#include <png.h>

#include <ctime>
#include <memory>
#include <cstdio>
#include <fstream>
#include <jpeglib.h>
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

// Time spent in each step of ours, summed over iterations.
struct Steps {
    double decode = 0, premultiply = 0, mips = 0;
};

// Ours: registry decoder, premultiplication, every mip level down to 1 x 1.
void DecodePremultiplyMip(ImageFileFormat format, const std::vector<uint8_t>& bytes, Steps& steps) {
    auto start = Now();
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    ImageFile file;
    if (!GetImageLoader(format)->LoadFromMemory(stream, file, ImageAllocPadding::Even)) std::abort();
    steps.decode += Seconds(start);
    start = Now();
    PremultiplyAlphaInPlace(*file.data);
    steps.premultiply += Seconds(start);
    start = Now();
    ImageDataPtr level = std::move(file.data);
    while (level->width > 1 || level->height > 1) {
        ExtendEdges(*level, 1);
        level = HalveImage(*level);
        benchmark::DoNotOptimize(level->Pixels());
    }
    steps.mips += Seconds(start);
}

// The libraries decode into fresh memory, as ours does.
using Pixels = std::unique_ptr<uint8_t[]>;

void LibpngAlone(const std::vector<uint8_t>& bytes, Pixels& out) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&png, bytes.data(), bytes.size());
    png.format = PNG_FORMAT_RGBA;
    out.reset(new uint8_t[PNG_IMAGE_SIZE(png)]);
    png_image_finish_read(&png, nullptr, out.get(), 0, nullptr);
    png_image_free(&png);
}

void LibjpegAlone(const std::vector<uint8_t>& bytes, Pixels& out) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    out.reset(new uint8_t[stride * cinfo.output_height]);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.get() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

template <class Baseline>
void SideBySide(benchmark::State& state, ImageFileFormat format, const std::vector<uint8_t>& bytes, Baseline baseline) {
    Pixels scratch;
    double ours = 0, theirs = 0;
    Steps steps;
    for (auto _ : state) {
        auto start = Now();
        baseline(bytes, scratch);
        theirs += Seconds(start);
        scratch.reset();
        start = Now();
        DecodePremultiplyMip(format, bytes, steps);
        ours += Seconds(start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["library_ms"] = theirs / n * 1000;
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["ratio"] = ours / theirs;
    state.counters["decode_ms"] = steps.decode / n * 1000;
    state.counters["premultiply_ms"] = steps.premultiply / n * 1000;
    state.counters["mips_ms"] = steps.mips / n * 1000;
}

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
        if (!LoadImageProgressive(Path(ROOT_NONE, file), callbacks)) std::abort();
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
