/*
 * Support for text benchmarks: a HarfBuzz shaping baseline, paragraphs read from the system's
 * licence texts, a two-sided timer, and ratios and summaries printed after the run. Benchmarks
 * register ratios through AddRatio or AddSideBySideRatio and printers through AddSummary;
 * RatioReporter keeps each repetition's real and CPU time and counters under the benchmark's name,
 * and main pairs repetitions of the measured and baseline benchmarks to print medians and ranges.
 * SideBySide times both sides within one benchmark and passes its totals to the reporter as
 * counters through Report.
 */
#include "text/bench/BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <utility>

#include "foundation/base/ProgramMalloc.h"
#include "text/fonts/DefaultFontData.h"
#include "text/layout/TableMemory.h"
#include "text/layout/TextLayout.h"

namespace talvo::text::bench {

// Lays the content out with the default character style, building glyph geometry during layout,
// and hands that geometry back.
TextModelData LayOutForDrawing(FontManager& fonts, const TextContent& content) {
    TextLayout layout(fonts, nullptr, content, DefaultCharacterStyle, GlyphGeometry::WhileLayingOut);
    return layout.TakeGlyphGeometry();
}

namespace {

// An empty line counts as blank too, since all_of holds on an empty range.
bool IsBlank(const std::string& line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f'; });
}

// Appends the words of `line` to `paragraph`, one space between words.
void AppendWords(const std::string& line, std::string& paragraph) {
    // Extraction with >> splits at any whitespace, so runs of spaces and tabs inside the line
    // collapse to one space.
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        if (!paragraph.empty()) paragraph += ' ';
        paragraph += word;
    }
}

// For AddRatio, measured and baseline name two benchmarks; for side-by-side entries baseline is
// empty and measured names the one benchmark whose counters hold both sides. A goal of zero or
// less prints no goal.
struct Ratio {
    std::string label;
    std::string measured;
    std::string baseline;
    double goal = 0.0;
};

// Function-local statics, built on first use whatever the order of static initialisation across
// files.
std::vector<Ratio>& Ratios() {
    static std::vector<Ratio> ratios;
    return ratios;
}

std::vector<Ratio>& SideBySideRatios() {
    static std::vector<Ratio> ratios;
    return ratios;
}

std::vector<std::function<void()>>& Summaries() {
    static std::vector<std::function<void()>> summaries;
    return summaries;
}

// Sorts a copy; empty gives 0. {3, 1, 2} gives 2, and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Keeps each repetition's real time in ms; shows the medians only (every run when there is one).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Iteration runs are stored even when not shown, and runs with an error are shown but not
    // stored; with more than one repetition only the median aggregate reaches the console.
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                if (!run.error_occurred) {
                    // Keyed by repetition index so PairedRatios can pair repetition i of two
                    // benchmarks.
                    times_[Key(run)][run.repetition_index] = ToMs(run.GetAdjustedRealTime(), run);
                    cpuTimes_[Key(run)][run.repetition_index] = ToMs(run.GetAdjustedCPUTime(), run);
                    for (const auto& [name, counter] : run.counters) {
                        counters_[Key(run) + "#" + name][run.repetition_index] = counter.value;
                    }
                }
                if (run.repetitions <= 1) shown.push_back(run);
            } else if (run.aggregate_name == "median") {
                shown.push_back(run);
            }
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    // A counter's value in each repetition: name is "<benchmark>#<counter>".
    std::vector<double> Counters(const std::string& name) const {
        std::vector<double> out;
        if (const auto it = counters_.find(name); it != counters_.end()) {
            for (const auto& [repetition, value] : it->second) out.push_back(value);
        }
        return out;
    }

    // Milliseconds in repetition order, since the inner map is sorted; cpu picks CPU time; an
    // unknown name gives an empty vector.
    std::vector<double> Times(const std::string& name, bool cpu = false) const {
        std::vector<double> out;
        const auto& times = cpu ? cpuTimes_ : times_;
        if (const auto it = times.find(name); it != times.end()) {
            for (const auto& [repetition, ms] : it->second) out.push_back(ms);
        }
        return out;
    }

    // Ratios of repetition i of one to repetition i of the other, over the repetitions both ran.
    std::vector<double> PairedRatios(const std::string& measured, const std::string& baseline, bool cpu) const {
        std::vector<double> ratios;
        const auto& times = cpu ? cpuTimes_ : times_;
        const auto a = times.find(measured);
        const auto b = times.find(baseline);
        // Either name unknown gives no ratios; a repetition the baseline lacks, or a baseline time
        // of zero, is skipped. Measured {0: 6, 1: 8} against baseline {0: 3, 1: 4} gives {2, 2}.
        if (a == times.end() || b == times.end()) return ratios;
        for (const auto& [repetition, ms] : a->second) {
            const auto other = b->second.find(repetition);
            if (other != b->second.end() && other->second > 0.0) ratios.push_back(ms / other->second);
        }
        return ratios;
    }

private:
    // The function's name, then its arguments: "BM_Layout/10000/1".
    static std::string Key(const Run& run) {
        return run.run_name.args.empty() ? run.run_name.function_name
                                         : run.run_name.function_name + "/" + run.run_name.args;
    }

    static double ToMs(double time, const Run& run) {
        switch (run.time_unit) {
            case benchmark::kNanosecond: return time / 1e6;
            case benchmark::kMicrosecond: return time / 1e3;
            case benchmark::kMillisecond: return time;
            case benchmark::kSecond: return time * 1e3;
        }
        return time;
    }

    std::map<std::string, std::map<int64_t, double>> times_;
    std::map<std::string, std::map<int64_t, double>> cpuTimes_;
    std::map<std::string, std::map<int64_t, double>> counters_;
};

// Set by main while the benchmarks run and the ratios print; while it is null, MedianMs gives 0.
RatioReporter* g_reporter = nullptr;

// A prefix match from argv[1] on, so "--benchmark_repetitions" also matches
// "--benchmark_repetitions=3".
bool HasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    }
    return false;
}

}  // namespace

const std::vector<std::string>& LicenceParagraphs() {
    // Built once, on the first call: every regular non-symlink file of the directory in sorted
    // order, cut into paragraphs at blank lines with whitespace collapsed. A missing or unreadable
    // directory only sets error and yields no files, and then one fixed sentence is the only
    // paragraph, so the list is never empty.
    static const std::vector<std::string> paragraphs = [] {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/share/common-licenses", error)) {
            // The links (GPL to GPL-3 and the like) would only repeat a text.
            if (entry.is_regular_file(error) && !entry.is_symlink(error)) files.push_back(entry.path());
        }
        // Directory iteration order is unspecified; sorting gives the same paragraph order on
        // every run.
        std::sort(files.begin(), files.end());
        std::vector<std::string> out;
        for (const std::filesystem::path& file : files) {
            std::ifstream in(file);
            std::string line;
            std::string paragraph;
            while (std::getline(in, line)) {
                if (IsBlank(line)) {
                    if (!paragraph.empty()) out.push_back(std::move(paragraph));
                    paragraph.clear();
                } else {
                    AppendWords(line, paragraph);
                }
            }
            // A file that doesn't end in a blank line still yields its last paragraph.
            if (!paragraph.empty()) out.push_back(std::move(paragraph));
        }
        if (out.empty()) out.emplace_back("the licence texts are missing, so this sentence stands in for them");
        return out;
    }();
    return paragraphs;
}

HarfBuzzBaseline::HarfBuzzBaseline() {
    // The blob wraps the built-in font data read-only without copying; the destructor frees
    // buffer, font, face and blob in the reverse order of creation.
    blob_ = hb_blob_create(reinterpret_cast<const char*>(kDefaultFontData), static_cast<unsigned>(kDefaultFontSize),
                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face_ = hb_face_create(blob_, 0);
    font_ = hb_font_create(face_);
    const auto upem = static_cast<int>(hb_face_get_upem(face_));
    hb_font_set_scale(font_, upem, upem);
    buffer_ = hb_buffer_create();
}

HarfBuzzBaseline::~HarfBuzzBaseline() {
    hb_buffer_destroy(buffer_);
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
}

// Reuses one buffer across calls, clearing it first; the direction set after guessing forces
// left-to-right whatever was guessed. Returns the number of glyphs after shaping.
unsigned HarfBuzzBaseline::Shape(std::u32string_view text) {
    hb_buffer_clear_contents(buffer_);
    const auto length = static_cast<int>(text.size());
    hb_buffer_add_utf32(buffer_, reinterpret_cast<const uint32_t*>(text.data()), length, 0, length);
    hb_buffer_set_cluster_level(buffer_, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    hb_buffer_guess_segment_properties(buffer_);
    hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
    hb_shape(font_, buffer_, nullptr, 0);
    return hb_buffer_get_length(buffer_);
}

int64_t SideBySide::ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t SideBySide::ThreadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<int64_t>(usage.ru_minflt) + static_cast<int64_t>(usage.ru_majflt);
}

void SideBySide::Report(benchmark::State& state) const {
    // Totals are divided by the iteration count, at least 1; a baseline of zero gives ratio 0. 40
    // ms measured against 20 ms over 10 iterations gives ms 4, baseline_ms 2 and ratio 2.
    const double iterations = std::max<double>(1.0, static_cast<double>(state.iterations()));
    auto ms = [iterations](int64_t ns) { return static_cast<double>(ns) / 1e6 / iterations; };
    auto ratio = [](int64_t a, int64_t b) { return b > 0 ? static_cast<double>(a) / static_cast<double>(b) : 0.0; };
    state.counters["ms"] = ms(measured_.wallNs);
    state.counters["baseline_ms"] = ms(baseline_.wallNs);
    state.counters["cpu_ms"] = ms(measured_.cpuNs);
    state.counters["baseline_cpu_ms"] = ms(baseline_.cpuNs);
    state.counters["ratio"] = ratio(measured_.wallNs, baseline_.wallNs);
    state.counters["cpu_ratio"] = ratio(measured_.cpuNs, baseline_.cpuNs);
    // main reads these counters back as "<benchmark>#ms", "#baseline_ms", "#ratio", their "cpu_"
    // forms and "#faults".
    state.counters["faults"] = static_cast<double>(measured_.faults) / iterations;
}

void AddSideBySideRatio(std::string label, std::string name, double goal) {
    SideBySideRatios().push_back(Ratio{std::move(label), std::move(name), std::string(), goal});
}

// Runs the layout on a new thread and returns what KeptTableMemory reports there, with the growth
// of malloc's allocated bytes (arena plus mmapped) across the layout; a drop counts as 0.
std::pair<std::size_t, std::size_t> HeldAfter(const std::function<void()>& layout) {
    std::pair<std::size_t, std::size_t> held;
    std::thread([&] {
        auto allocated = [] {
            const struct mallinfo2 info = mallinfo2();
            return info.uordblks + info.hblkhd;
        };
        const std::size_t before = allocated();
        layout();
        const std::size_t after = allocated();
        held = {KeptTableMemory(), after > before ? after - before : 0};
    }).join();
    return held;
}

void AddRatio(std::string label, std::string measured, std::string baseline, double goal) {
    Ratios().push_back(Ratio{std::move(label), std::move(measured), std::move(baseline), goal});
}

void AddSummary(std::function<void()> print) { Summaries().push_back(std::move(print)); }

double MedianMs(const std::string& name) { return g_reporter != nullptr ? Median(g_reporter->Times(name)) : 0.0; }

}  // namespace talvo::text::bench

// Five repetitions interleaved at random unless the command line says otherwise: each ratio pairs
// runs made under the same load of a shared machine. Malloc is set as the program sets it at its
// start, so a layout is not timed mapping afresh a large table the program keeps;
// "--default_malloc" keeps glibc's own settings.
int main(int argc, char** argv) {
    using namespace talvo::text::bench;
    // Takes every "--default_malloc" out before the benchmark library sees the arguments;
    // programMalloc holds only when none was found.
    char** const end =
        std::remove_if(argv, argv + argc, [](const char* arg) { return std::strcmp(arg, "--default_malloc") == 0; });
    const bool programMalloc = end == argv + argc;
    argc = static_cast<int>(end - argv);
    if (programMalloc) talvo::UseProgramMalloc();
    std::printf("malloc: %s\n", programMalloc ? "as the program sets it (blocks up to 32 MiB from the arenas)" : "glibc's defaults");
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    // Defaults go in only where the command line names no value of its own; the strings outlive
    // Initialize, since args points into them.
    if (!HasFlag(argc, argv, "--benchmark_repetitions")) args.push_back(repetitions.data());
    if (!HasFlag(argc, argv, "--benchmark_enable_random_interleaving")) args.push_back(interleaving.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    g_reporter = &reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratio's median and range come from the paired runs, while the times printed are the
    // median of each side alone, so the median ratio need not equal their quotient. An entry with
    // no paired real or CPU runs prints nothing.
    for (const Ratio& ratio : Ratios()) {
        const std::vector<double> real = reporter.PairedRatios(ratio.measured, ratio.baseline, false);
        const std::vector<double> cpu = reporter.PairedRatios(ratio.measured, ratio.baseline, true);
        if (real.empty() || cpu.empty()) continue;
        const auto [low, high] = std::minmax_element(real.begin(), real.end());
        const auto [cpuLow, cpuHigh] = std::minmax_element(cpu.begin(), cpu.end());
        // to_string gives six decimals and four characters are kept: a goal of 1.5 shows as
        // "1.50", a goal of 10 as "10.0".
        const std::string goal = ratio.goal > 0.0 ? " (goal <= " + std::to_string(ratio.goal).substr(0, 4) + ")" : "";
        std::printf("%s%s:\n  real time %.2f ms against %.2f ms, ratio %.2f (range %.2f..%.2f over %zu runs)\n"
                    "  CPU time  %.2f ms against %.2f ms, ratio %.2f (range %.2f..%.2f)\n",
                    ratio.label.c_str(), goal.c_str(), MedianMs(ratio.measured), MedianMs(ratio.baseline), Median(real),
                    *low, *high, real.size(), Median(reporter.Times(ratio.measured, true)),
                    Median(reporter.Times(ratio.baseline, true)), Median(cpu), *cpuLow, *cpuHigh);
    }
    for (const Ratio& ratio : SideBySideRatios()) {
        // A side-by-side entry whose benchmark reported no ratio counter, because it didn't run
        // for example, prints nothing.
        if (reporter.Counters(ratio.measured + "#ratio").empty()) continue;
        const std::string goal = ratio.goal > 0.0 ? " (goal <= " + std::to_string(ratio.goal).substr(0, 4) + ")" : "";
        std::printf("%s%s:\n", ratio.label.c_str(), goal.c_str());
        for (const bool cpu : {false, true}) {
            // One loop for both clocks: "<name>#ms" and "#ratio" for real time, "#cpu_ms" and
            // "#cpu_ratio" for CPU time.
            const std::string prefix = ratio.measured + "#" + (cpu ? "cpu_" : "");
            const std::vector<double> ratios = reporter.Counters(prefix + "ratio");
            if (ratios.empty()) continue;
            const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
            std::printf("  %s %.2f ms against %.2f ms, ratio %.2f (range %.2f..%.2f over %zu runs)\n",
                        cpu ? "CPU time " : "real time", Median(reporter.Counters(prefix + "ms")),
                        Median(reporter.Counters(ratio.measured + "#baseline_" + (cpu ? "cpu_" : "") + "ms")),
                        Median(ratios), *low, *high, ratios.size());
        }
        if (const std::vector<double> faults = reporter.Counters(ratio.measured + "#faults"); !faults.empty()) {
            const auto [low, high] = std::minmax_element(faults.begin(), faults.end());
            std::printf("  page faults of the measured side per iteration %.0f (range %.0f..%.0f)\n", Median(faults), *low, *high);
        }
    }
    // Summaries print after every ratio, while g_reporter is still set, so they can call MedianMs.
    for (const auto& print : Summaries()) print();
    g_reporter = nullptr;
    benchmark::Shutdown();
    return 0;
}
