// Screenshots of a presentation that starts on a video of the largest picture size a player takes
// (8192 x 8192), run as the program runs them. Frames are decoded at that size, whatever is drawn:
// the time-out of a screenshot must hold while a frame is still being decoded, and neither a failed
// nor a successful run may take memory by the decoded size of several frames.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/testing/TempFolder.h"
#include "host/tests/ProgramRun.h"
#include "host/tests/VideoBundle.h"
#include "image/codecs/ImageRegistry.h"

namespace talvo::host {
namespace {

// One 8192 x 8192 frame of noise, coded losslessly with arithmetic coding: 150 MB for the decoder
// to go through bit by bit, which takes any processor many seconds (and the demuxer's probe decodes
// it once before the player's decoder does). FFmpeg cannot be interrupted meanwhile.
const std::string kNoiseClip =
    "-f rawvideo -pix_fmt yuv420p -s 8192x8192 -r 25 -i /dev/urandom -frames:v 1 -c:v libx264 -preset ultrafast "
    "-x264-params cabac=1:qp=0";
// Ten plain frames of that size: quick to decode, and every one of them as large.
const std::string kPlainClip =
    "-f lavfi -i color=c=0x1E90FF:size=8192x8192:rate=25:duration=0.4 -c:v libx264 -preset ultrafast "
    "-pix_fmt yuv420p";

// For a 320 x 180 picture, where a decoded 8192 x 8192 frame takes 96 MB: the program (about 0.5 GB
// with the sanitizers on a small clip) holds a few such frames at once, not pools of them in every
// size (over 3 GB).
constexpr int64_t kPeakLimitKb = 1536 * 1024;

class LargeVideoProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasFfmpegProgram()) GTEST_SKIP() << "the ffmpeg program is missing";
        WriteOnCanvasPlaybackSettings(folder.File("data"));
    }
    MeasuredRun Screenshot(const std::string& timeout) {
        return RunViewerProgramMeasured(folder, "--screenshot \"" + folder.File("shot.png") +
                                                    "\" --size 320x180 --timeout " + timeout + " \"" +
                                                    folder.File("bundle") + "\"");
    }
    std::string Log() const { return ReadText(folder.File("log.txt")) + ReadProgramLog(folder); }

    test::TempFolder folder;
};

// The screenshot gives up at its time-out, however long the frame takes: it fails, says which
// object it waited for, and the program ends without waiting for the decoder.
TEST_F(LargeVideoProgramTest, TheTimeOutHoldsWhileTheFirstFrameIsDecodedAndNamesTheVideo) {
    ASSERT_TRUE(WriteVideoBundle(folder.File("bundle"), true, false, kNoiseClip));
    const MeasuredRun run = Screenshot("1");
    const std::string log = Log();
    EXPECT_EQ(run.exitCode, 1) << log;
    // The program ended while the decoder was still inside the frame, so it did not wait for it.
    EXPECT_NE(log.find("ending with a video decoder still busy"), std::string::npos) << log;
    // Start-up, a second of waiting and the end. Under the sanitizers on a loaded machine start-up and
    // the first draws' shader compiles alone take up to ~20 s; the probe and the decode of the frame
    // take over a minute together.
    EXPECT_LT(run.seconds, 30.0) << log;
    EXPECT_LT(run.peakKb, kPeakLimitKb);
    const size_t waited = log.find("timed out waiting for ");
    ASSERT_NE(waited, std::string::npos) << log;
    const std::string line = log.substr(waited, log.find('\n', waited) - waited);
    EXPECT_NE(line.find(" id:v]"), std::string::npos) << line;
    EXPECT_NE(line.find("blue.mp4"), std::string::npos) << line;
    EXPECT_FALSE(std::filesystem::exists(folder.File("shot.png")));
}

// Given the time, the screenshot shows the frame, and the program's peak stays that of a few frames.
TEST_F(LargeVideoProgramTest, AScreenshotOfTheLargestFramesShowsThemInBoundedMemory) {
    ASSERT_TRUE(WriteVideoBundle(folder.File("bundle"), true, false, kPlainClip));
    const MeasuredRun run = Screenshot("100");
    ASSERT_EQ(run.exitCode, 0) << Log();
    EXPECT_LT(run.peakKb, kPeakLimitKb);
    const image::ImageDataPtr shot =
        image::LoadImage(Path(Root::None, folder.File("shot.png")), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(shot);
    const auto* p = reinterpret_cast<const uint8_t*>(shot->PixelAt(160, 90));
    EXPECT_NEAR(p[0], kClipRed, 12);
    EXPECT_NEAR(p[1], kClipGreen, 12);
    EXPECT_NEAR(p[2], kClipBlue, 12);
}

}  // namespace
}  // namespace talvo::host
