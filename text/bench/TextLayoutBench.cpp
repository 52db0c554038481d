// Laying out and shaping real text: the paragraphs of the licence texts Debian ships, 10,000 words
// (and 100,000, repeating them, to show that the cost per word stays the same), wrapped at 600
// units, in one style or in mixed styles (runs of one to six words in four styles that differ in
// size, colour and underline), against hb_shape alone on the same shaping units with the same face:
// the floor of any shaping layout. The layout's clock covers what a text view pays for its text:
// the layout, the glyph geometry it hands to the renderer (built as the view has it built, paragraph
// by paragraph while laying out), and freeing both. Also a second layout
// of the unchanged text (a relayout, which fills lines again without shaping) and the glyph
// geometry of a laid-out text alone.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "text/bench/BenchSupport.h"
#include "text/content/TextContent.h"
#include "text/fonts/FontManager.h"
#include "text/layout/TableMemory.h"
#include "text/layout/TextLayout.h"
#include "text/layout/TextShaper.h"
#include "text/unicode/Utf32.h"

namespace talvo::text {
namespace {

constexpr double kWrapWidth = 600.0;
constexpr int64_t kWords = 10'000;
constexpr int64_t kManyWords = 100'000;

std::vector<CharacterStyleContainer> Styles() {
    std::vector<CharacterStyleContainer> styles(4, DefaultCharacterStyle);
    styles[1].SetFontSize(18.0f);
    styles[1].SetColor(0xCC2200FF);
    styles[2].SetUnderline(true);
    styles[2].SetColor(0x0033CCFF);
    styles[3].SetFontSize(30.0f);
    styles[3].SetColor(0x118800FF);
    return styles;
}

// The text and the shaping units the layout makes of it (every style differs from the others in
// something shaping sees, so each change of style starts a unit).
struct Corpus {
    TextContent content;
    std::vector<std::u32string> units;
    std::size_t chars = 0;
};

// The first `words` words of the licence paragraphs (repeated as needed), the last paragraph cut
// short. Mixed styles: runs of one to six words (each with the space after it) take a style drawn
// from a fixed sequence, so every run of a benchmark sees the same text.
Corpus MakeCorpus(int64_t words, bool mixed) {
    Corpus c;
    const std::vector<CharacterStyleContainer> styles = Styles();
    const std::vector<std::string>& source = bench::LicenceParagraphs();
    std::vector<ParagraphPtr> paragraphs;
    uint32_t random = 12345;
    auto next = [&random](uint32_t n) {
        random = random * 1664525u + 1013904223u;
        return (random >> 8) % n;
    };
    std::size_t style = 0;
    int64_t runLeft = 0;
    int64_t taken = 0;
    for (std::size_t p = 0; taken < words; p = (p + 1) % source.size()) {
        const std::u32string text = Utf8ToUtf32(source[p]);
        std::u32string kept;
        std::vector<CharacterStyleContainer> perChar;
        std::u32string unit;
        std::size_t unitStyle = style;
        std::size_t i = 0;
        while (i < text.size() && taken < words) {
            std::size_t end = text.find(U' ', i);
            end = end == std::u32string::npos ? text.size() : end + 1;
            if (mixed && runLeft == 0) {
                style = next(static_cast<uint32_t>(styles.size()));
                runLeft = 1 + next(6);
            }
            --runLeft;
            if (!unit.empty() && style != unitStyle) {
                c.units.push_back(std::move(unit));
                unit.clear();
            }
            unitStyle = style;
            const std::u32string_view word = std::u32string_view(text).substr(i, end - i);
            kept += word;
            unit += word;
            perChar.insert(perChar.end(), word.size(), styles[style]);
            ++taken;
            i = end;
        }
        if (!unit.empty()) c.units.push_back(std::move(unit));
        c.chars += kept.size();
        paragraphs.push_back(MakeShared<Paragraph>(StyledString(kept, perChar), ParagraphFormat()));
    }
    c.content = TextContent(std::move(paragraphs), kWrapWidth);
    return c;
}

const Corpus& GetCorpus(int64_t words, bool mixed) {
    static std::map<std::pair<int64_t, bool>, Corpus> corpora;
    auto it = corpora.find({words, mixed});
    if (it == corpora.end()) it = corpora.emplace(std::make_pair(words, mixed), MakeCorpus(words, mixed)).first;
    return it->second;
}

FontManager& GetFonts() {
    static FontManager fonts;
    return fonts;
}

// Arguments: words, mixed styles (0 or 1).
void BM_HbShapeAlone(benchmark::State& state) {
    const Corpus& corpus = GetCorpus(state.range(0), state.range(1) != 0);
    bench::HarfBuzzBaseline harfBuzz;
    for (auto _ : state) {
        unsigned glyphs = 0;
        for (const std::u32string& unit : corpus.units) glyphs += harfBuzz.Shape(unit);
        benchmark::DoNotOptimize(glyphs);
    }
    state.counters["units"] = static_cast<double>(corpus.units.size());
    state.counters["chars"] = static_cast<double>(corpus.chars);
}

// The same shaping through the layout's own HarfBuzz font (glyphs and advances from the font
// manager's FreeType faces): how much of the layout's time is shaping.
void BM_HbShapeLayoutFont(benchmark::State& state) {
    const Corpus& corpus = GetCorpus(state.range(0), state.range(1) != 0);
    TextShaper shaper(&GetFonts());
    hb_font_t* font = shaper.GetFont(FaceHandle::Default());
    hb_buffer_t* buffer = TextShaper::GetBuffer();
    for (auto _ : state) {
        unsigned glyphs = 0;
        for (const std::u32string& unit : corpus.units) {
            hb_buffer_clear_contents(buffer);
            const auto length = static_cast<int>(unit.size());
            hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(unit.data()), length, 0, length);
            hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
            hb_buffer_guess_segment_properties(buffer);
            hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
            hb_shape(font, buffer, nullptr, 0);
            glyphs += hb_buffer_get_length(buffer);
        }
        benchmark::DoNotOptimize(glyphs);
    }
}

void BM_LayoutAndShape(benchmark::State& state) {
    const Corpus& corpus = GetCorpus(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        const TextModelData data = bench::LayOutForDrawing(GetFonts(), corpus.content);
        benchmark::DoNotOptimize(data.glyphs.data());
    }
    // What the thread keeps for the next layout once this one is gone.
    state.counters["kept_MiB"] = static_cast<double>(KeptTableMemory()) / (1 << 20);
    state.counters["lines"] = static_cast<double>(TextLayout(GetFonts(), nullptr, corpus.content, DefaultCharacterStyle).GetLineCount());
}

// The same two, timed in turn within every iteration: the pairs see the same load. Both sides are
// warmed first (font caches, heap), as the separate benchmarks are by their earlier iterations.
void BM_LayoutSideBySideHbShape(benchmark::State& state) {
    const Corpus& corpus = GetCorpus(state.range(0), state.range(1) != 0);
    bench::HarfBuzzBaseline harfBuzz;
    bench::SideBySide sides;
    for (auto _ : state) {
        sides.Run(
            [&] {
                const TextModelData data = bench::LayOutForDrawing(GetFonts(), corpus.content);
                benchmark::DoNotOptimize(data.glyphs.data());
            },
            [&] {
                unsigned glyphs = 0;
                for (const std::u32string& unit : corpus.units) glyphs += harfBuzz.Shape(unit);
                benchmark::DoNotOptimize(glyphs);
            });
    }
    sides.Report(state);
}

void BM_SecondLayout(benchmark::State& state) {
    const Corpus& corpus = GetCorpus(kWords, true);
    TextLayout layout(GetFonts(), nullptr, corpus.content, DefaultCharacterStyle);
    for (auto _ : state) {
        layout.Relayout();
        benchmark::DoNotOptimize(layout.GetHeight());
    }
}

void BM_GlyphGeometry(benchmark::State& state) {
    const Corpus& corpus = GetCorpus(kWords, true);
    const TextLayout layout(GetFonts(), nullptr, corpus.content, DefaultCharacterStyle);
    TextModelData data;
    for (auto _ : state) {
        layout.BuildGlyphGeometry(data, 0.0f, 0.0f);
        benchmark::DoNotOptimize(data.glyphs.data());
    }
}

void WordArguments(benchmark::internal::Benchmark* b) {
    b->Args({kWords, 0})->Args({kWords, 1})->Args({kManyWords, 0})->Args({kManyWords, 1});
}

BENCHMARK(BM_HbShapeAlone)->Apply(WordArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HbShapeLayoutFont)->Apply(WordArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutAndShape)->Apply(WordArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutSideBySideHbShape)->Apply(WordArguments)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_SecondLayout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlyphGeometry)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string Named(const char* benchmark, int64_t words, bool mixed) {
    return std::string(benchmark) + "/" + std::to_string(words) + "/" + (mixed ? "1" : "0");
}

[[maybe_unused]] const bool registered = [] {
    for (const int64_t words : {kWords, kManyWords}) {
        for (const bool mixed : {false, true}) {
            const std::string label = std::to_string(words) + " words of licence text, " +
                                      (mixed ? "mixed styles" : "one style") + ", layout and glyph geometry against hb_shape";
            bench::AddRatio(label, Named("BM_LayoutAndShape", words, mixed), Named("BM_HbShapeAlone", words, mixed), 1.5);
            bench::AddRatio("  of which shaping through the layout's font", Named("BM_HbShapeLayoutFont", words, mixed),
                            Named("BM_HbShapeAlone", words, mixed), 0.0);
            bench::AddSideBySideRatio(label + ", timed in turn", Named("BM_LayoutSideBySideHbShape", words, mixed), 1.5);
        }
    }
    bench::AddSummary([] {
        for (const bool mixed : {false, true}) {
            const double few = bench::MedianMs(Named("BM_LayoutAndShape", kWords, mixed));
            const double many = bench::MedianMs(Named("BM_LayoutAndShape", kManyWords, mixed));
            if (few <= 0.0 || many <= 0.0) continue;
            std::printf("%s: layout and shaping %.0f ns/word at %lld words, %.0f ns/word at %lld words (ratio %.2f)\n",
                        mixed ? "mixed styles" : "one style", few * 1e6 / kWords, static_cast<long long>(kWords),
                        many * 1e6 / kManyWords, static_cast<long long>(kManyWords),
                        (many / kManyWords) / (few / kWords));
        }
        for (const int64_t words : {kWords, kManyWords}) {
            const Corpus& corpus = GetCorpus(words, false);
            const auto [kept, held] = bench::HeldAfter([&] {
                const TextModelData data = bench::LayOutForDrawing(GetFonts(), corpus.content);
            });
            std::printf("%lld words, one style: after the layout its thread keeps %.1f MiB of table blocks and holds %.1f MiB in all\n",
                        static_cast<long long>(words), static_cast<double>(kept) / (1 << 20),
                        static_cast<double>(held) / (1 << 20));
        }
        const double first = bench::MedianMs(Named("BM_LayoutAndShape", kWords, true));
        const double second = bench::MedianMs("BM_SecondLayout");
        if (first > 0.0 && second > 0.0) {
            std::printf("second layout %.3f ms, first %.2f ms, ratio %.3f\n", second, first, second / first);
        }
    });
    return true;
}();

}  // namespace
}  // namespace talvo::text
