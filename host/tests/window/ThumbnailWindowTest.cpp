// talvo-viewer's thumbnail of each path position of both samples is the view its window shows at
// that position: the thumbnails are taken at the size of the window's view, then the window steps
// through the path and each settled view is compared with its thumbnail, block by block (the two
// draw through different targets, so edges may differ by a shade; a different view differs in
// whole areas).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Before X11's headers, whose None macro clashes with the image library's names.
#include "image/codecs/ImageRegistry.h"

#include "foundation/testing/TempFolder.h"
#include "host/tests/ProgramRun.h"
#include "host/tests/WebKitSandbox.h"
#include "host/tests/WindowRun.h"
#include "host/tests/XvfbDisplay.h"
#include "host/tests/window/ProgramWindow.h"

#undef None

namespace talvo::host {
namespace {

using namespace std::chrono_literals;
using test::Area;
using test::Rgb;

constexpr auto kRevealLimit = 2s + 15s + 60s;
// The 16:9 view in the 1280 x 720 window, above the bar's 47 rows: 1196 x 673, 42 columns in.
constexpr Area kView{42, 0, 1196, 673};
constexpr int kBlock = 23;
// The right edge keeps the side and overlay buttons, which thumbnails do not show.
constexpr int kComparedWidth = kView.width - 120;

struct Sample {
    const char* name;
    const char* bundle;
    const char* title;
    std::vector<std::pair<int, int>> positions;
};

void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.name; }

// How many blocks of the view differ from the thumbnail by more than a shade on average, and the
// largest difference seen.
std::pair<int, int> DifferingBlocks(const std::vector<Rgb>& view, const image::ImageData& thumbnail) {
    int differing = 0;
    int largest = 0;
    for (int by = 0; by + kBlock <= kView.height; by += kBlock) {
        for (int bx = 0; bx + kBlock <= kComparedWidth; bx += kBlock) {
            int64_t sum = 0;
            for (int y = by; y < by + kBlock; ++y) {
                const uint8_t* row = thumbnail.Row(y);
                for (int x = bx; x < bx + kBlock; ++x) {
                    const Rgb& seen = view[static_cast<size_t>(y) * kView.width + x];
                    const uint8_t* shot = row + static_cast<size_t>(x) * 4;
                    sum += std::abs(seen.r - shot[0]) + std::abs(seen.g - shot[1]) + std::abs(seen.b - shot[2]);
                }
            }
            const auto mean = static_cast<int>(sum / (kBlock * kBlock * 3));
            largest = std::max(largest, mean);
            differing += mean > 24 ? 1 : 0;
        }
    }
    return {differing, largest};
}

class ThumbnailWindowTest : public ::testing::TestWithParam<Sample> {};

TEST_P(ThumbnailWindowTest, EachPositionsThumbnailIsTheWindowsView) {
    test::AllowNoSandboxWhereNamespacesAreMissing();
    test::TempFolder folder;
    const std::string bundle = test::CopyOfBundle(folder, GetParam().bundle);
    const std::vector<std::pair<int, int>>& positions = GetParam().positions;
    std::vector<image::ImageDataPtr> thumbnails;
    for (const auto& [step, action] : positions) {
        const std::string output = folder.File("thumbnail-" + std::to_string(thumbnails.size()) + ".png");
        const std::string arguments = "--thumbnail \"" + output + "\" --position " + std::to_string(step) + "," +
                                      std::to_string(action) + " --size " + std::to_string(kView.width) + "x" +
                                      std::to_string(kView.height) + " \"" + bundle + "\"";
        ASSERT_EQ(RunViewerProgram(folder, arguments, "thumbnails.txt"), 0) << folder.ReadFile("thumbnails.txt");
        thumbnails.push_back(image::LoadImage(Path(Root::None, output), image::ImageAllocPadding::Exact));
        ASSERT_TRUE(thumbnails.back()) << output;
    }

    // The thumbnails are taken without a display, as a user's headless run takes them.
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no window test";
    test::WindowRun run(folder, {bundle}, "x11");
    test::ProgramWindow window;
    ASSERT_TRUE(window.Find(GetParam().title, 60s)) << folder.ReadFile("log.txt");
    ASSERT_TRUE(test::WaitUntil([&] { return window.Revealed(); }, kRevealLimit)) << folder.ReadFile("log.txt");
    ASSERT_EQ(window.Size(), std::pair(1280, 720));
    std::ostringstream differences;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (i > 0) window.Press(XK_Right);
        window.MovePointer(kView.x + 10, kView.y + 10);
        // A loaded machine may stall a flight for longer than the view's quiet time: a view that
        // differs is looked at again once it has been still again.
        int differing = 0;
        int largest = 0;
        const bool agrees = test::WaitUntil([&] {
            std::vector<Rgb> view;
            if (!window.Still(kView, 2s, 90s, view)) return false;
            std::tie(differing, largest) = DifferingBlocks(view, *thumbnails[i]);
            return differing == 0;
        }, 30s);
        if (!agrees) {
            differences << positions[i].first << "," << positions[i].second << ": " << differing
                        << " blocks differ, by up to " << largest << "\n";
        }
    }
    EXPECT_EQ(differences.str(), "") << folder.ReadFile("thumbnails.txt");
    EXPECT_EQ(run.Stop(60s), 0) << folder.ReadFile("log.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Samples, ThumbnailWindowTest,
    ::testing::Values(Sample{"Kesto", "examples/kesto-sample/contents.portable", "A journey in three places",
                             {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {4, 0}}},
                      Sample{"Moren", "examples/sample/contents.portable", "A walk through talvo",
                             {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}}),
    [](const ::testing::TestParamInfo<Sample>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvo::host
