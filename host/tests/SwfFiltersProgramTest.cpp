// Vector graphics whose filters reach past their shapes, through talvo-viewer: the sample's SWF
// replaced by a file built here, and a screenshot taken as a user would.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "host/tests/SampleWithSwf.h"
#include "image/codecs/ImageRegistry.h"
#include "vector/testing/SwfBuilder.h"

namespace talvo::host {
namespace {

// How many pixels of the screenshot lie more than 3 pixels outside the red square's box and are
// clearly tinted by the glow (green) and by the shadow (blue), over the canvas's light blue.
struct Beyond {
    int32_t green = 0;
    int32_t blue = 0;
};

Beyond TintsBeyondTheSquare(const image::ImageData& picture) {
    const auto pixel = [&](int32_t x, int32_t y) { return picture.Row(y) + 4 * x; };
    int32_t x0 = picture.width, y0 = picture.height, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = pixel(x, y);
            if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    Beyond beyond;
    if (x1 < 0) return beyond;
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            if (x >= x0 - 3 && x <= x1 + 3 && y >= y0 - 3 && y <= y1 + 3) continue;
            const uint8_t* p = pixel(x, y);
            const int32_t r = p[0], g = p[1], b = p[2];
            beyond.green += g > r + 60 && g > b + 20 ? 1 : 0;
            beyond.blue += b > g + 80 && b > r + 80 ? 1 : 0;
        }
    }
    return beyond;
}

// A square with a glow and a drop shadow once drew as the bare square: what the program kept of the
// graphic covered the shapes' bounds only (a backdrop the size of the stage hid the fault, as the
// bounds then covered the filters). Now the glow rings the square and the shadow falls beside it.
TEST(SwfFiltersProgramTest, AGlowAndAShadowPastTheShapesShowInTheScreenshot) {
    test::TempFolder folder;
    const std::string bundle = SampleWithSwf(folder, xvg::test::GlowAndShadowSquareSwf());
    const std::string shot = folder.File("shot.png");
    const std::string command = "cd \"" + folder.Path() + "\" && XDG_DATA_HOME=\"" + folder.File("data") +
                                "\" XDG_CACHE_HOME=\"" + folder.File("cache") + "\" timeout -s KILL 120 \"" +
                                TALVO_VIEWER_PROGRAM + "\" --screenshot \"" + shot + "\" --size 1280x720 --timeout 60 \"" +
                                bundle + "\" >>\"" + folder.File("log.txt") + "\" 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadLog(folder);
    image::ImageDataPtr picture = image::LoadImage(Path(Root::None, shot), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(picture) << ReadLog(folder);
    // The square is some 64 pixels on a side here; the glow rings it some 10 pixels wide, and the
    // shadow lies some 38 pixels right and down.
    const Beyond beyond = TintsBeyondTheSquare(*picture);
    EXPECT_GT(beyond.green, 500) << "the glow";
    EXPECT_GT(beyond.blue, 1000) << "the shadow";
}

}  // namespace
}  // namespace talvo::host
