// Laying out and shaping 10,000 words in mixed styles (sizes, colours, underlines; 100 paragraphs
// wrapped at 600 units) against hb_shape alone on the same shaping units with the same face: the
// floor of any shaping layout. Also a second layout of the unchanged text (a relayout, which fills
// lines again without shaping). The ratios are printed after the table.

#include <benchmark/benchmark.h>

#include <hb.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "text/content/TextContent.h"
#include "text/fonts/DefaultFontData.h"
#include "text/fonts/FontManager.h"
#include "text/layout/TextLayout.h"

namespace talvo::text {

// LongParagraphBench.cpp: the figures of its benchmarks.
void PrintLongParagraphFigures(double shapeMs, double layoutMs, double linesMs);

namespace {

constexpr int kParagraphs = 100;
constexpr int kWordsPerParagraph = 100;
constexpr double kWrapWidth = 600.0;

const char* const kWords[] = {"presentation", "canvas", "zoom", "path", "office", "fly", "AVATAR", "Typography",
                              "waffle", "offline", "kerning", "WAVE", "efficient", "layout", "glyph", "shaping"};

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

// Word w of each paragraph, with its following space, takes style w % 4: every word is a unit.
struct Corpus {
    TextContent content;
    std::vector<std::u32string> units;
};

const Corpus& GetCorpus() {
    static const Corpus corpus = [] {
        Corpus c;
        const std::vector<CharacterStyleContainer> styles = Styles();
        std::vector<ParagraphPtr> paragraphs;
        for (int p = 0; p < kParagraphs; ++p) {
            std::u32string text;
            std::vector<CharacterStyleContainer> perChar;
            for (int w = 0; w < kWordsPerParagraph; ++w) {
                const std::string word = kWords[(p * 7 + w) % std::size(kWords)];
                std::u32string unit(word.begin(), word.end());
                if (w + 1 < kWordsPerParagraph) unit += U' ';
                text += unit;
                perChar.insert(perChar.end(), unit.size(), styles[static_cast<std::size_t>(w % 4)]);
                c.units.push_back(unit);
            }
            paragraphs.push_back(MakeShared<Paragraph>(StyledString(text, perChar), ParagraphFormat()));
        }
        c.content = TextContent(std::move(paragraphs), kWrapWidth);
        return c;
    }();
    return corpus;
}

FontManager& GetFonts() {
    static FontManager fonts;
    return fonts;
}

void BM_HbShapeAlone(benchmark::State& state) {
    const Corpus& corpus = GetCorpus();
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(kDefaultFontData),
                                     static_cast<unsigned>(kDefaultFontSize), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_font_set_scale(font, static_cast<int>(hb_face_get_upem(face)), static_cast<int>(hb_face_get_upem(face)));
    hb_buffer_t* buffer = hb_buffer_create();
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
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

void BM_LayoutAndShape(benchmark::State& state) {
    const Corpus& corpus = GetCorpus();
    for (auto _ : state) {
        TextLayout layout(GetFonts(), nullptr, corpus.content, DefaultCharacterStyle);
        benchmark::DoNotOptimize(layout.GetHeight());
    }
}

void BM_SecondLayout(benchmark::State& state) {
    const Corpus& corpus = GetCorpus();
    TextLayout layout(GetFonts(), nullptr, corpus.content, DefaultCharacterStyle);
    for (auto _ : state) {
        layout.Relayout();
        benchmark::DoNotOptimize(layout.GetHeight());
    }
}

void BM_GlyphGeometry(benchmark::State& state) {
    const Corpus& corpus = GetCorpus();
    const TextLayout layout(GetFonts(), nullptr, corpus.content, DefaultCharacterStyle);
    TextModelData data;
    for (auto _ : state) {
        layout.BuildGlyphGeometry(data, 0.0f, 0.0f);
        benchmark::DoNotOptimize(data.glyphs.data());
    }
}

BENCHMARK(BM_HbShapeAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutAndShape)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SecondLayout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlyphGeometry)->Unit(benchmark::kMillisecond)->UseRealTime();

// Remembers the real time of each benchmark (the median when repeated) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            realMs_[run.run_name.function_name] = run.GetAdjustedRealTime();
            cpuMs_[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }
    double Get(const std::string& name) const { return Find(realMs_, name); }
    // CPU time: steadier than real time on a loaded machine.
    double GetCpu(const std::string& name) const { return Find(cpuMs_, name); }

private:
    static double Find(const std::map<std::string, double>& times, const std::string& name) {
        const auto it = times.find(name);
        return it != times.end() ? it->second : 0.0;
    }

    std::map<std::string, double> realMs_;
    std::map<std::string, double> cpuMs_;
};

}  // namespace
}  // namespace talvo::text

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    talvo::text::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double hb = reporter.Get("BM_HbShapeAlone");
    const double first = reporter.Get("BM_LayoutAndShape");
    const double second = reporter.Get("BM_SecondLayout");
    if (hb > 0.0 && first > 0.0) {
        std::printf("layout and shaping %.2f ms, hb_shape alone %.2f ms, ratio %.2f (goal <= 2)\n", first, hb, first / hb);
        const double hbCpu = reporter.GetCpu("BM_HbShapeAlone");
        const double firstCpu = reporter.GetCpu("BM_LayoutAndShape");
        if (hbCpu > 0.0) std::printf("  in CPU time %.2f ms against %.2f ms, ratio %.2f\n", firstCpu, hbCpu, firstCpu / hbCpu);
    }
    if (first > 0.0 && second > 0.0) {
        std::printf("second layout %.3f ms, first %.2f ms, ratio %.3f\n", second, first, second / first);
    }
    talvo::text::PrintLongParagraphFigures(reporter.Get("BM_LongParagraphShapeAlone"),
                                           reporter.Get("BM_LongParagraphLayout"), reporter.Get("BM_OneWordLinesLayout"));
    benchmark::Shutdown();
    return 0;
}
