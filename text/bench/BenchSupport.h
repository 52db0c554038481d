#pragma once
// What the text benchmarks share: real prose (the licence texts Debian ships), HarfBuzz shaping
// alone on the compiled-in face as the baseline, and the ratios each benchmark file asks to have
// printed after the table.

#include <benchmark/benchmark.h>

#include <hb.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::text::bench {

// The paragraphs of the licence texts in /usr/share/common-licenses (files in name order; a
// paragraph ends at a blank line, its lines are joined with one space), as UTF-8. A sentence
// stands in when the folder is missing.
const std::vector<std::string>& LicenceParagraphs();

// HarfBuzz's own font on the compiled-in face, at one unit per font unit, and one buffer.
class HarfBuzzBaseline {
public:
    HarfBuzzBaseline();
    ~HarfBuzzBaseline();
    HarfBuzzBaseline(const HarfBuzzBaseline&) = delete;
    HarfBuzzBaseline& operator=(const HarfBuzzBaseline&) = delete;

    // Shapes the text left to right as the layout's shaper sets up its buffer; the glyph count.
    unsigned Shape(std::u32string_view text);

private:
    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    hb_buffer_t* buffer_ = nullptr;
};

// Asks for "<label>: ratio <median> (range <min>..<max>)" to be printed after the table, in real
// and in CPU time: the ratio of benchmark `measured` to benchmark `baseline`, repetition i of one
// paired with repetition i of the other (main interleaves the repetitions at random, so each pair
// ran under about the same load).
// A goal of 0 prints none.
void AddRatio(std::string label, std::string measured, std::string baseline, double goal);
// Asks for a line of its own to be printed after the table (and the ratios).
void AddSummary(std::function<void()> print);
// After the run: the median real time in ms of a benchmark ("BM_Name" or "BM_Name/arg/arg"), 0
// when it did not run.
double MedianMs(const std::string& name);

}  // namespace talvo::text::bench
