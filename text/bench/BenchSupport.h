#pragma once
// What the text benchmarks share: real prose (the licence texts Debian ships), HarfBuzz shaping
// alone on the compiled-in face as the baseline, and the ratios each benchmark file asks to have
// printed after the table.

#include <benchmark/benchmark.h>

#include <hb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/content/TextContent.h"
#include "text/fonts/FontManager.h"
#include "text/layout/TextModelData.h"

namespace talvo::text::bench {

// Lays the text out in the default style as a text view does for its model: the glyph geometry is
// built while laying out and taken; the layout is gone on return.
TextModelData LayOutForDrawing(FontManager& fonts, const TextContent& content);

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

// Times two pieces of work in turn, one after the other in every iteration (which goes first
// alternates), so that both run under the same load of a shared machine however it changes. Each
// is timed on the wall clock and on the thread's CPU clock (which a loaded machine's preemption
// does not stretch; page faults and system calls count). Before the first timed pair each runs
// once untimed: the benchmark library's warm-up time does not run iterations with repetitions
// interleaved, so the first repetition of a process timed a cold first layout (its first
// allocations, glyph advances and shaping plans) as one of its pairs.
class SideBySide {
public:
    template <class Measured, class Baseline>
    void Run(Measured&& measured, Baseline&& baseline) {
        if (turn_ == 0) {
            measured();
            baseline();
        }
        if (turn_++ % 2 == 0) {
            Time(measured, measured_);
            Time(baseline, baseline_);
        } else {
            Time(baseline, baseline_);
            Time(measured, measured_);
        }
    }
    // Counters per iteration: "ms" and "baseline_ms" (wall), "cpu_ms" and "baseline_cpu_ms",
    // "ratio" and "cpu_ratio" (measured to baseline), and "faults": the page faults the measured
    // work took (each one dear on a virtual machine; a warm layout takes none).
    void Report(benchmark::State& state) const;

private:
    struct Sum {
        int64_t wallNs = 0;
        int64_t cpuNs = 0;
        int64_t faults = 0;
    };
    static int64_t ThreadCpuNs();
    static int64_t ThreadPageFaults();
    template <class Work>
    static void Time(Work&& work, Sum& sum) {
        const int64_t faults = ThreadPageFaults();
        const int64_t cpu = ThreadCpuNs();
        const auto start = std::chrono::steady_clock::now();
        work();
        sum.wallNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        sum.cpuNs += ThreadCpuNs() - cpu;
        sum.faults += ThreadPageFaults() - faults;
    }

    int64_t turn_ = 0;
    Sum measured_;
    Sum baseline_;
};

// Asks for "<label>: ratio <median> (range <min>..<max>)" of a SideBySide benchmark's repetitions,
// on the wall clock and on the CPU clock, to be printed after the table with the median times.
void AddSideBySideRatio(std::string label, std::string name, double goal);

// Asks for "<label>: ratio <median> (range <min>..<max>)" to be printed after the table, in real
// and in CPU time: the ratio of benchmark `measured` to benchmark `baseline`, repetition i of one
// paired with repetition i of the other (main interleaves the repetitions at random, so each pair
// ran under about the same load).
// A goal of 0 prints none.
void AddRatio(std::string label, std::string measured, std::string baseline, double goal);
// Runs `layout` on a thread of its own (which keeps nothing yet) and returns what the thread still
// holds once the layout is gone: {the table blocks it keeps for its next layout, all bytes it holds
// more than before (those blocks, the shaping buffer and whatever else)}.
std::pair<std::size_t, std::size_t> HeldAfter(const std::function<void()>& layout);
// Asks for a line of its own to be printed after the table (and the ratios).
void AddSummary(std::function<void()> print);
// After the run: the median real time in ms of a benchmark ("BM_Name" or "BM_Name/arg/arg"), 0
// when it did not run.
double MedianMs(const std::string& name);

}  // namespace talvo::text::bench
