// Screenshots and thumbnails of a presentation that starts on a video played on the canvas, run as
// the program runs them. Each frame of the clip has a colour of its own, so the picture tells which
// frame was captured: the one of the player's position, frame 0 at the start, as the player itself
// shows first.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/testing/TempFolder.h"
#include "host/tests/ProgramRun.h"
#include "host/tests/VideoBundle.h"
#include "image/codecs/ImageRegistry.h"

namespace talvo::host {
namespace {

// Frame n is (30 + 20 n, 128, 30 + 20 n): neighbouring frames lie 20 levels apart. `timing` is
// added to the filters, `options` to the encoder's.
std::string NumberedClip(const std::string& timing, const std::string& options) {
    return "-f lavfi -i color=c=black:size=160x90:rate=25:duration=10 -vf \"format=gbrp,geq=r='min(255,30+N*20)':"
           "g=128:b='min(255,30+N*20)'" +
           timing + "\" " + options + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
}

// Which frame the picture's middle shows, from its red level; -1 for none of the clip's colours.
int FrameShown(const std::string& file, int32_t x, int32_t y) {
    const image::ImageDataPtr picture = image::LoadImage(Path(Root::None, file), image::ImageAllocPadding::Exact);
    if (!picture) return -1;
    const auto* p = reinterpret_cast<const uint8_t*>(picture->PixelAt(x, y));
    if (std::abs(p[1] - 128) > 8 || std::abs(p[0] - p[2]) > 8) return -1;
    const int frame = (p[0] - 30 + 10) / 20;
    return std::abs(p[0] - (30 + 20 * frame)) <= 8 ? frame : -1;
}

class VideoCaptureProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasFfmpegProgram()) GTEST_SKIP() << "the ffmpeg program is missing";
        WriteOnCanvasPlaybackSettings(folder.File("data"));
    }
    std::string Log() const { return ReadText(folder.File("log.txt")); }

    test::TempFolder folder;
};

// The clip at its constant 25 frames a second, and at a variable rate (its second frame 0.3 s
// after the first): screenshots showed frame 4 (0.16 s) or the variable clip's third frame
// (0.56 s), thumbnails frame 5.
TEST_F(VideoCaptureProgramTest, CapturesOfAnOpeningVideoShowFrameZero) {
    const struct {
        const char* name;
        const char* timing;
        const char* options;
    } clips[] = {
        {"constant", "", ""},
        {"variable", ",setpts='if(eq(N,0),0,(0.3+(N-1)*0.26)/TB)'", "-fps_mode vfr"},
    };
    for (const auto& clip : clips) {
        const std::string bundle = folder.File(std::string("bundle-") + clip.name);
        ASSERT_TRUE(WriteVideoBundle(bundle, true, false, NumberedClip(clip.timing, clip.options))) << clip.name;
        const std::string shot = folder.File(std::string("shot-") + clip.name + ".png");
        ASSERT_EQ(RunViewerProgram(folder, "--screenshot \"" + shot + "\" --size 320x180 \"" + bundle + "\""), 0)
            << Log();
        EXPECT_EQ(FrameShown(shot, 160, 90), 0) << clip.name << " screenshot";
        const std::string thumbnail = folder.File(std::string("thumbnail-") + clip.name + ".png");
        ASSERT_EQ(RunViewerProgram(folder, "--thumbnail \"" + thumbnail + "\" --position 0,1 --size 320x180 \"" +
                                               bundle + "\""),
                  0)
            << Log();
        EXPECT_EQ(FrameShown(thumbnail, 160, 90), 0) << clip.name << " thumbnail";
    }
}

}  // namespace
}  // namespace talvo::host
