// Opening a large presentation document (several MB, thousands of canvas objects, a long path and
// a style sheet) from its XML text, against tinyxml2 parsing the same text alone: the parse is
// the floor of any open. The ratio of the two is printed after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <malloc.h>
#include <tinyxml2.h>

#include "document/generated/Model.h"
#include "document/open/Document.h"
#include "document/tinyzdom2/xml/Document.h"

namespace talvo {
namespace {

using namespace tinyzdom2;

// Appends a default V and returns it as V& for type-specific setters. The reference stays valid
// when the vector grows, because the object lives behind its unique_ptr. The position's first
// value is 10 times the new count, so the third object gets 30.0. The classes are "c<count mod 7>"
// and "shared", so the ninth object gets "c2".
template <class V>
V& Add(std::vector<UniquePtr<ZObject>>& objects, const std::string& id) {
    objects.push_back(std::make_unique<V>());
    auto& object = static_cast<V&>(*objects.back());
    object.SetId(id);
    object.SetLocalToWorld(static_cast<double>(objects.size()) * 10.0, 5.0, 1.0, 0.0);
    object.SetStyleClasses({"c" + std::to_string(objects.size() % 7), "shared"});
    return object;
}

// Each of the two paragraphs holds one span whose text includes the index, so no two texts are the
// same.
Text Paragraphs(int index) {
    Text text;
    text.width = 400.0;
    for (int p = 0; p < 2; ++p) {
        TextParagraph paragraph;
        TextSpan span;
        span.text = "Paragraph " + std::to_string(p) + " of text " + std::to_string(index) +
                    ", long enough to look like a real sentence on a slide.";
        paragraph.spans.push_back(span);
        text.paragraphs.push_back(paragraph);
    }
    return text;
}

// A document of `groups` groups of five objects each (circle, frame, text, image, arrow), one
// path step per group with an action, and forty style declarations.
std::string LargeDocumentText(int groups) {
    talvo root;
    root.MutableAspectRatio().SetFromText("16:9");
    auto& declarations = root.MutableDocumentStyle().MutableStyleDeclarations();
    for (int i = 0; i < 40; ++i) {
        styleDeclaration declaration;
        // Odd i gives a class selector and even i gives "zText": i = 3 selects ".c3" and i = 4
        // selects "zText". The alpha runs from 0.5 at i = 0 to 0.89 at i = 39.
        declaration.SetStyleSelector(SimpleSelector::FromText(i % 2 ? ".c" + std::to_string(i % 7) : "zText"));
        declaration.MutableStyleBlock().SetAlpha(0.5 + i / 100.0);
        declaration.MutableStyleBlock().SetColor(Color{static_cast<uint8_t>(i), 20, 30});
        declarations.push_back(std::move(declaration));
    }
    auto& objects = root.MutableZObjects();
    for (int g = 0; g < groups; ++g) {
        const std::string n = std::to_string(g);
        Add<ZCircle>(objects, "circle-" + n).SetRadius(20.0 + g % 50);
        ZRectangleFrame& frame = Add<ZRectangleFrame>(objects, "frame-" + n);
        frame.SetWidth(800.0);
        frame.SetHeight(600.0);
        Add<ZText>(objects, "text-" + n).SetText(Paragraphs(g));
        ZImage& image = Add<ZImage>(objects, "image-" + n);
        image.SetOfflineAssetId(std::string("image-" + n + ".png"));
        image.SetWidth(64.0);
        image.SetHeight(64.0);
        // The arrow head and the path step below name objects of the same group, so every target
        // in the written text refers to an object that exists.
        ZArrow& arrow = Add<ZArrow>(objects, "arrow-" + n);
        connectorEnd head;
        head.SetTarget("circle-" + n);
        arrow.SetConnectorHead(head);

        auto step = std::make_unique<FlyToObject>();
        step->SetTarget("frame-" + n);
        auto action = std::make_unique<FadeInObject>();
        action->SetTarget("text-" + n);
        step->MutableActions().push_back(std::move(action));
        root.MutablePath().push_back(std::move(step));
    }
    std::string text;
    // Without the text, nothing here would measure anything.
    if (!xml::WriteDocumentToString(root, text)) std::abort();
    return text;
}

const std::string& DocumentText() {
    // Built once, on the first call, with 1200 groups: 6000 objects and 1200 path steps. Both
    // benchmarks and the memory figure share this text, so they measure the same input.
    static const std::string text = LargeDocumentText(1200);
    return text;
}

void BM_TinyXml2Parse(benchmark::State& state) {
    const std::string& text = DocumentText();
    for (auto _ : state) {
        // The document is constructed inside the loop, so its construction and teardown are timed,
        // just as the document is in BM_OpenDocument.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        benchmark::DoNotOptimize(document.Parse(text.c_str(), text.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_OpenDocument(benchmark::State& state) {
    const std::string& text = DocumentText();
    for (auto _ : state) {
        // A new document per iteration, destroyed at the end of each one, so teardown is inside
        // the timing.
        viewer::Document document;
        if (viewer::Document::OpenFromXml(text, &document) != viewer::Document::Opened) {
            state.SkipWithError("the document did not open");
            // Google Benchmark expects the loop to be left after SkipWithError.
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Heap bytes a loaded document holds per byte of its text: the figure behind the size limit.
double MemoryPerDocumentByte() {
    const std::string& text = DocumentText();
    // uordblks is glibc's count of heap bytes in use. The document stays alive until after the
    // second reading, so the difference is what it holds.
    const std::size_t before = mallinfo2().uordblks;
    auto document = std::make_unique<viewer::Document>();
    // A document that does not open yields 0.0.
    if (viewer::Document::OpenFromXml(text, document.get()) != viewer::Document::Opened) return 0.0;
    const std::size_t after = mallinfo2().uordblks;
    return static_cast<double>(after - before) / static_cast<double>(text.size());
}

BENCHMARK(BM_TinyXml2Parse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

// Remembers the real time of each benchmark (the median when repeated) for the ratio.
class OpenRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Single runs and the median aggregate both write under the function name. Other
            // aggregates, such as mean, are skipped.
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") continue;
            // The key is the bare function name, e.g. "BM_OpenDocument", which main looks up. The
            // time is in each benchmark's unit, milliseconds here.
            realMs_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    double Get(const std::string& name) const {
        const auto it = realMs_.find(name);
        // A benchmark that did not run, for example one left out by a filter, reads 0.0.
        return it != realMs_.end() ? it->second : 0.0;
    }

private:
    std::map<std::string, double> realMs_;
};

}  // namespace
}  // namespace talvo

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unknown flags stop the program before the large document is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The first call builds the shared text here, ahead of every timed loop. The size is in
    // decimal megabytes.
    std::printf("document: %.1f MB of XML\n", static_cast<double>(talvo::DocumentText().size()) / 1e6);
    talvo::OpenRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double parse = reporter.Get("BM_TinyXml2Parse");
    const double open = reporter.Get("BM_OpenDocument");
    // The ratio is printed only when both times were recorded.
    if (parse > 0.0 && open > 0.0) {
        std::printf("open %.1f ms, tinyxml2 parse alone %.1f ms, ratio %.2f\n", open, parse, open / parse);
    }
    // Measured after the benchmarks, when the text is already built, so only the opened document's
    // own allocations count.
    std::printf("memory of an open document: %.1f bytes per byte of text\n", talvo::MemoryPerDocumentByte());
    benchmark::Shutdown();
    return 0;
}
