#pragma once
// Ours against the libraries alone, shared by the decode benchmarks: the registry's decoder,
// premultiplication and every mip level down to 1 x 1, timed beside libpng's and libjpeg's own
// decode of the same bytes into fresh memory. Each iteration runs both, one after the other, so
// that a loaded machine weighs on both alike; the ratio's median and range are over iterations.

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/fs/MemoryStream.h"
#include "image/bench/BenchSupport.h"
#include "image/codecs/ImageRegistry.h"
#include "image/data/PixelOps.h"

namespace talvo::image::bench {

// Time spent in each step of ours, summed over iterations.
struct Steps {
    double decode = 0, premultiply = 0, mips = 0;
};

// Ours: registry decoder, premultiplication, every mip level down to 1 x 1 (each level made in
// the block of the one before, which a texture upload would have taken by then).
inline void DecodePremultiplyMip(ImageFileFormat format, const std::vector<uint8_t>& bytes, Steps& steps) {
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
        if (!HalveImageInPlace(level)) std::abort();
        benchmark::DoNotOptimize(level->Pixels());
    }
    steps.mips += Seconds(start);
}

// The libraries decode into fresh memory, as ours does, in their own default layout: from malloc,
// or (for a like-for-like figure) from the allocator of our image blocks.
struct FreePixels {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Pixels = std::unique_ptr<uint8_t, FreePixels>;
using Allocator = void* (*)(size_t);

inline void LibpngAlone(const std::vector<uint8_t>& bytes, Pixels& out, Allocator allocate = std::malloc) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&png, bytes.data(), bytes.size());
    png.format = PNG_FORMAT_RGBA;
    out.reset(static_cast<uint8_t*>(allocate(PNG_IMAGE_SIZE(png))));
    png_image_finish_read(&png, nullptr, out.get(), 0, nullptr);
    png_image_free(&png);
}

inline void LibjpegAlone(const std::vector<uint8_t>& bytes, Pixels& out, Allocator allocate = std::malloc) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    out.reset(static_cast<uint8_t*>(allocate(stride * cinfo.output_height)));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.get() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Peak memory of one run above what the process held before it, in bytes.
template <class Run>
int64_t PeakGrowthBytes(Run run) {
    ResetPeakRss();
    const int64_t before = PeakRssKb();
    run();
    return (PeakRssKb() - before) * 1024;
}

template <class Baseline>
void SideBySide(benchmark::State& state, ImageFileFormat format, const std::vector<uint8_t>& bytes, Baseline baseline) {
    Pixels scratch;
    double ours = 0, theirs = 0;
    Steps steps;
    std::vector<double> ratios, samePages;
    for (auto _ : state) {
        auto start = Now();
        baseline(bytes, scratch, std::malloc);
        const double library = Seconds(start);
        scratch.reset();
        // The two that ask for large pages take turns at following the one that frees small
        // pages: whichever comes second gets the large pages the first just gave back.
        const bool oursFirst = ratios.size() % 2 == 0;
        double mine = 0, libraryLargePages = 0;
        for (int turn = 0; turn < 2; ++turn) {
            start = Now();
            if ((turn == 0) == oursFirst) {
                DecodePremultiplyMip(format, bytes, steps);
                mine = Seconds(start);
            } else {
                baseline(bytes, scratch, AllocateImageMemory);
                libraryLargePages = Seconds(start);
                scratch.reset();
            }
        }
        theirs += library;
        ours += mine;
        ratios.push_back(mine / library);
        samePages.push_back(mine / libraryLargePages);
    }
    // Memory after timing, each side on its own.
    Steps unused;
    const int64_t libraryPeak = PeakGrowthBytes([&] {
        baseline(bytes, scratch, std::malloc);
        scratch.reset();
    });
    const int64_t oursPeak = PeakGrowthBytes([&] { DecodePremultiplyMip(format, bytes, unused); });
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    ImageFileInfo info;
    if (!GetImageLoader(format)->GetImageInfo(stream, info)) std::abort();
    const double rgba = 4.0 * info.width * info.height;

    const auto n = static_cast<double>(state.iterations());
    state.counters["library_ms"] = theirs / n * 1000;
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    // Against the library decoding into the same kind of memory as ours.
    state.counters["ratio_same_pages"] = Median(samePages);
    state.counters["ratio_same_pages_min"] = *std::min_element(samePages.begin(), samePages.end());
    state.counters["ratio_same_pages_max"] = *std::max_element(samePages.begin(), samePages.end());
    state.counters["decode_ms"] = steps.decode / n * 1000;
    state.counters["premultiply_ms"] = steps.premultiply / n * 1000;
    state.counters["mips_ms"] = steps.mips / n * 1000;
    // Peak growth over the decoded RGBA picture, and over the library's own peak.
    state.counters["peak_x_rgba"] = static_cast<double>(oursPeak) / rgba;
    state.counters["peak_x_library"] = static_cast<double>(oursPeak) / static_cast<double>(std::max<int64_t>(libraryPeak, 1));
}

}  // namespace talvo::image::bench
