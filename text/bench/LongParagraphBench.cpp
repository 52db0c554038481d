// One paragraph of about a million characters of real prose (the licence texts Debian ships, joined
// into one line and repeated), laid out at a wrap width of 600 with its glyph geometry, as a text
// view pays for it, against HarfBuzz shaping the same text alone with a warm buffer: once in one
// call, and once cut at spaces into pieces of about 4,096 characters, which is how a careful caller
// of hb_shape would shape it (one call over a million characters is several times slower per
// character, its arrays far out of cache). Layout must stay linear in the text, so its time per
// character stays near shaping's. Also 200,000 one-word lines (no room to wrap), the shape that once
// made every line rescan the text.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/bench/BenchSupport.h"
#include "text/content/TextContent.h"
#include "text/fonts/FontManager.h"
#include "text/layout/ParagraphView.h"
#include "text/layout/TableMemory.h"
#include "text/layout/TextLayout.h"
#include "text/unicode/Utf32.h"

namespace talvo::text {
namespace {

constexpr std::size_t kParagraphChars = 1'000'000;
constexpr int32_t kOneWordLines = 200'000;
constexpr std::size_t kPieceChars = 4096;
constexpr double kWrapWidth = 600.0;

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

// The text cut after the first space at or past every kPieceChars characters.
std::vector<std::u32string_view> Pieces(std::u32string_view text) {
    std::vector<std::u32string_view> pieces;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find(U' ', std::min(text.size(), begin + kPieceChars));
        end = end == std::u32string_view::npos ? text.size() : end + 1;
        pieces.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return pieces;
}

void BM_LongParagraphShapePieces(benchmark::State& state) {
    const std::u32string text = Utf8ToUtf32(Prose());
    const std::vector<std::u32string_view> pieces = Pieces(text);
    bench::HarfBuzzBaseline harfBuzz;
    for (auto _ : state) {
        unsigned glyphs = 0;
        for (const std::u32string_view piece : pieces) glyphs += harfBuzz.Shape(piece);
        benchmark::DoNotOptimize(glyphs);
    }
    state.counters["pieces"] = static_cast<double>(pieces.size());
}

void BM_LongParagraphLayout(benchmark::State& state) {
    std::vector<ParagraphPtr> paragraphs{MakeShared<Paragraph>(Prose(), ParagraphFormat(), DefaultCharacterStyle)};
    const TextContent content(std::move(paragraphs), kWrapWidth);
    for (auto _ : state) {
        const TextModelData data = bench::LayOutForDrawing(Fonts(), content);
        benchmark::DoNotOptimize(data.glyphs.data());
    }
    state.counters["chars"] = static_cast<double>(content.GetLength());
    // What the thread keeps for the next layout once this one is gone.
    state.counters["kept_MiB"] = static_cast<double>(KeptTableMemory()) / (1 << 20);
}

// The layout and hb_shape on pieces, timed in turn within every iteration: the pairs see the same load.
void BM_LongParagraphSideBySidePieces(benchmark::State& state) {
    std::vector<ParagraphPtr> paragraphs{MakeShared<Paragraph>(Prose(), ParagraphFormat(), DefaultCharacterStyle)};
    const TextContent content(std::move(paragraphs), kWrapWidth);
    const std::u32string text = Utf8ToUtf32(Prose());
    const std::vector<std::u32string_view> pieces = Pieces(text);
    bench::HarfBuzzBaseline harfBuzz;
    bench::SideBySide sides;
    for (auto _ : state) {
        sides.Run(
            [&] {
                const TextModelData data = bench::LayOutForDrawing(Fonts(), content);
                benchmark::DoNotOptimize(data.glyphs.data());
            },
            [&] {
                unsigned glyphs = 0;
                for (const std::u32string_view piece : pieces) glyphs += harfBuzz.Shape(piece);
                benchmark::DoNotOptimize(glyphs);
            });
    }
    sides.Report(state);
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
BENCHMARK(BM_LongParagraphShapePieces)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LongParagraphLayout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LongParagraphSideBySidePieces)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);
BENCHMARK(BM_OneWordLinesLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

[[maybe_unused]] const bool registered = [] {
    bench::AddRatio("1 MB paragraph, layout and glyph geometry against hb_shape on 4,096-character pieces",
                    "BM_LongParagraphLayout", "BM_LongParagraphShapePieces", 2.0);
    bench::AddRatio("1 MB paragraph, layout and glyph geometry against hb_shape in one call", "BM_LongParagraphLayout",
                    "BM_LongParagraphShapeAlone", 2.0);
    bench::AddSideBySideRatio("1 MB paragraph, layout and glyph geometry against hb_shape on pieces, timed in turn",
                              "BM_LongParagraphSideBySidePieces", 2.0);
    bench::AddSummary([] {
        const double chars = static_cast<double>(kParagraphChars);
        const double layout = bench::MedianMs("BM_LongParagraphLayout");
        const double shape = bench::MedianMs("BM_LongParagraphShapeAlone");
        const double pieces = bench::MedianMs("BM_LongParagraphShapePieces");
        if (layout > 0.0 && shape > 0.0 && pieces > 0.0) {
            std::printf("1 MB paragraph: layout %.1f ns/char, hb_shape on pieces %.1f ns/char, in one call %.1f ns/char\n",
                        layout * 1e6 / chars, pieces * 1e6 / chars, shape * 1e6 / chars);
        }
        std::vector<ParagraphPtr> paragraphs{MakeShared<Paragraph>(Prose(), ParagraphFormat(), DefaultCharacterStyle)};
        const TextContent content(std::move(paragraphs), kWrapWidth);
        const auto [kept, held] = bench::HeldAfter([&] {
            const TextModelData data = bench::LayOutForDrawing(Fonts(), content);
        });
        std::printf("1 MB paragraph: after the layout its thread keeps %.1f MiB of table blocks and holds %.1f MiB in all\n",
                    static_cast<double>(kept) / (1 << 20), static_cast<double>(held) / (1 << 20));
        const double lines = bench::MedianMs("BM_OneWordLinesLayout");
        if (lines > 0.0) std::printf("%d one-word lines: layout %.0f ms\n", kOneWordLines, lines);
    });
    return true;
}();

}  // namespace
}  // namespace talvo::text
