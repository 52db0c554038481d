// One paragraph of about a million characters of real prose (the licence texts Debian ships, joined
// into one line and repeated), laid out at a wrap width of 600 against HarfBuzz shaping the same
// text alone: layout must stay linear in the text, so its time per character stays near shaping's.
// Also 200,000 one-word lines (no room to wrap), the shape that once made every line rescan the text.

#include <benchmark/benchmark.h>

#include <hb.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "text/content/Paragraph.h"
#include "text/fonts/DefaultFontData.h"
#include "text/fonts/FontManager.h"
#include "text/layout/ParagraphView.h"
#include "text/unicode/Utf32.h"

namespace talvo::text {
namespace {

constexpr std::size_t kParagraphChars = 1'000'000;
constexpr int32_t kOneWordLines = 200'000;

// The licence texts with every run of white space made one space, repeated up to the size.
const std::string& Prose() {
    static const std::string prose = [] {
        std::string words;
        const std::filesystem::path folder = "/usr/share/common-licenses";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            std::ostringstream text;
            text << in.rdbuf();
            for (const char c : text.str()) {
                const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
                if (!space) {
                    words += c;
                } else if (!words.empty() && words.back() != ' ') {
                    words += ' ';
                }
            }
        }
        if (words.empty()) words = "the licence texts are missing, so this sentence stands in for them ";
        std::string out;
        out.reserve(kParagraphChars);
        while (out.size() < kParagraphChars) out += words.substr(0, kParagraphChars - out.size());
        return out;
    }();
    return prose;
}

FontManager& Fonts() {
    static FontManager fonts;
    return fonts;
}

void BM_LongParagraphShapeAlone(benchmark::State& state) {
    const std::u32string text = Utf8ToUtf32(Prose());
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(kDefaultFontData),
                                     static_cast<unsigned>(kDefaultFontSize), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_font_set_scale(font, static_cast<int>(hb_face_get_upem(face)), static_cast<int>(hb_face_get_upem(face)));
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        hb_buffer_clear_contents(buffer);
        const auto length = static_cast<int>(text.size());
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), length, 0, length);
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        hb_buffer_guess_segment_properties(buffer);
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_shape(font, buffer, nullptr, 0);
        benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
    }
    state.counters["chars"] = static_cast<double>(text.size());
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

void BM_LongParagraphLayout(benchmark::State& state) {
    const Paragraph paragraph(Prose(), ParagraphFormat(), DefaultCharacterStyle);
    for (auto _ : state) {
        const ParagraphView view(Fonts(), nullptr, paragraph, 600.0, 0.0, DefaultCharacterStyle);
        benchmark::DoNotOptimize(view.GetHeight());
    }
    state.counters["chars"] = static_cast<double>(paragraph.GetLength());
}

void BM_OneWordLinesLayout(benchmark::State& state) {
    std::string text;
    for (int32_t i = 0; i < kOneWordLines; ++i) text += i + 1 < kOneWordLines ? "a " : "a";
    const Paragraph paragraph(text, ParagraphFormat(), DefaultCharacterStyle);
    for (auto _ : state) {
        const ParagraphView view(Fonts(), nullptr, paragraph, 0.0, 0.0, DefaultCharacterStyle);
        benchmark::DoNotOptimize(view.GetLineCount());
    }
}

BENCHMARK(BM_LongParagraphShapeAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LongParagraphLayout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneWordLinesLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

void PrintLongParagraphFigures(double shapeMs, double layoutMs, double linesMs) {
    const double chars = static_cast<double>(kParagraphChars);
    if (shapeMs > 0.0 && layoutMs > 0.0) {
        std::printf("1 MB paragraph: layout %.1f ns/char, hb_shape alone %.1f ns/char, ratio %.2f (goal <= 2)\n",
                    layoutMs * 1e6 / chars, shapeMs * 1e6 / chars, layoutMs / shapeMs);
    }
    if (linesMs > 0.0) std::printf("%d one-word lines: layout %.0f ms\n", kOneWordLines, linesMs);
}

}  // namespace talvo::text
