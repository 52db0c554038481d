// One paragraph of about a million characters of real prose (the licence texts Debian ships, joined
// into one line and repeated), laid out at a wrap width of 600 against HarfBuzz shaping the same
// text alone: layout must stay linear in the text, so its time per character stays near shaping's.
// Also 200,000 one-word lines (no room to wrap), the shape that once made every line rescan the text.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "text/bench/BenchSupport.h"
#include "text/content/Paragraph.h"
#include "text/fonts/FontManager.h"
#include "text/layout/ParagraphView.h"
#include "text/unicode/Utf32.h"

namespace talvo::text {
namespace {

constexpr std::size_t kParagraphChars = 1'000'000;
constexpr int32_t kOneWordLines = 200'000;

// The licence texts' paragraphs joined by spaces, repeated up to the size.
const std::string& Prose() {
    static const std::string prose = [] {
        std::string words;
        for (const std::string& paragraph : bench::LicenceParagraphs()) {
            if (!words.empty()) words += ' ';
            words += paragraph;
        }
        words += ' ';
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
    bench::HarfBuzzBaseline harfBuzz;
    for (auto _ : state) benchmark::DoNotOptimize(harfBuzz.Shape(text));
    state.counters["chars"] = static_cast<double>(text.size());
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

[[maybe_unused]] const bool registered = [] {
    bench::AddRatio("1 MB paragraph, layout against hb_shape alone", "BM_LongParagraphLayout",
                    "BM_LongParagraphShapeAlone", 2.0);
    bench::AddSummary([] {
        const double chars = static_cast<double>(kParagraphChars);
        const double layout = bench::MedianMs("BM_LongParagraphLayout");
        const double shape = bench::MedianMs("BM_LongParagraphShapeAlone");
        if (layout > 0.0 && shape > 0.0) {
            std::printf("1 MB paragraph: layout %.1f ns/char, hb_shape alone %.1f ns/char\n", layout * 1e6 / chars,
                        shape * 1e6 / chars);
        }
        const double lines = bench::MedianMs("BM_OneWordLinesLayout");
        if (lines > 0.0) std::printf("%d one-word lines: layout %.0f ms\n", kOneWordLines, lines);
    });
    return true;
}();

}  // namespace
}  // namespace talvo::text
