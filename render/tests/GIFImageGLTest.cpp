// Animated GIF resources on the OpenGL back end, headless: frame tables read by the info job, the
// frames composited by the GPU into the canvas and read back, held against the coalesced frames
// of an independent decoder (Pillow 9.4, Debian's python3-pil: `Image.seek(i)` then
// `convert("RGBA")`, saved as render/tests/data/gif/<name>.<frame>.png).
//
// One known difference: Pillow restores a disposed rectangle with the background index looked up
// in the disposed frame's local palette, where the GIF format (and this viewer) takes the global
// palette. Where a case says so, pixels of rectangles disposed to the background and not drawn
// over by the frame shown are expected in the global background colour instead.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/config/EngineConfig.h"
#include "foundation/log/LogCapture.h"
#include "image/codecs/ImageRegistry.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"
#include "render/core/Renderer.h"
#include "render/core/animated/AnimatedImageDrawing.h"
#include "render/core/animated/GIFImage.h"
#include "render/gl/testing/GLFixture.h"
#include "render/tests/RendererJobsFixture.h"
#include "render/gpu/Image.h"
#include "render/tests/ImageFiles.h"

namespace talvo::render {
namespace {

using test::RGBA;

class GIFImageGLTest : public test::RendererWithJobsTest {
protected:
    GIFImageGLTest() : RendererWithJobsTest(60) {}

    GIFImage* Open(const std::string& file) {
        GIFImage* gif = GetImageResourceManager().CreateGIFImage(file, Path(Root::None, file));
        gif->Load();
        EXPECT_TRUE(RunFramesUntil([&] { return !gif->IsLoading(); }));
        clockStarted = false;
        return gif;
    }

    // Plays up to frame `index` (display time 0 is the start) and reads the canvas.
    std::vector<RGBA> ShowFrame(GIFImage* gif, int32_t index) {
        GIFImageImpl* impl = gif->GetImpl();
        const double at = impl->GetFrames()[index].start + 0.001;
        EXPECT_TRUE(RunFramesUntil([&] { return impl->GetCurrentFrame() == index && impl->IsFirstFrameReady(); },
                                   [&] {
                                       if (!impl->IsFirstFrameReady()) return;
                                       if (!clockStarted) gif->Update(0.0);  // display time 0 starts the clock
                                       clockStarted = true;
                                       gif->Update(at);
                                   }))
            << "frame " << index;
        const Size2i size = gif->GetSize();
        std::vector<RGBA> pixels(static_cast<size_t>(size.width) * size.height);
        impl->GetCanvas()->ReadPixels(Rect2i(0, 0, size.width, size.height), pixels.data());
        return pixels;
    }

    bool clockStarted = false;
};

TEST_F(GIFImageGLTest, DisposalFramesEqualAnIndependentDecoder) {
    struct Case {
        const char* name;
        int32_t frames;
        bool globalBackground;  // see the note at the top
    };
    for (const Case& c : {Case{"dispose_bgnd", 5, true}, Case{"dispose_prev", 5, false},
                          Case{"transparent_dispose", 3, false}, Case{"dispose_prev_first_frame", 2, false}}) {
        const std::string file = test::TestDataFile(std::string("gif/") + c.name + ".gif");
        TALVO_REQUIRE_OUTSIDE_DATA(file);
        GIFImage* gif = Open(file);
        ASSERT_TRUE(gif->IsLoaded()) << c.name;
        ASSERT_EQ(gif->GetImpl()->GetFrameCount(), c.frames) << c.name;
        for (int32_t i = 0; i < c.frames; ++i) {
            const std::vector<RGBA> canvas = ShowFrame(gif, i);
            image::ImageDataPtr reference = image::LoadImage(
                Path(Root::None, std::string(TALVO_SOURCE_DIR "/render/tests/data/gif/") + c.name + "." +
                                    std::to_string(i) + ".png"),
                image::ImageAllocPadding::Exact);
            ASSERT_TRUE(reference) << c.name << " " << i;
            ASSERT_EQ(Size2i(reference->width, reference->height), gif->GetSize());
            const std::vector<GIFImageImpl::Frame>& frames = gif->GetImpl()->GetFrames();
            const auto inside = [](const GIFImageImpl::Frame& f, int32_t x, int32_t y) {
                return x >= f.x && x < f.x + f.width && y >= f.y && y < f.y + f.height;
            };
            const auto restoredToBackground = [&](int32_t x, int32_t y) {
                if (!c.globalBackground || inside(frames[i], x, y)) return false;
                for (int32_t j = 0; j < i; ++j) {
                    if (frames[j].disposal == image::GIFDisposal::RestoreBackground && inside(frames[j], x, y)) return true;
                }
                return false;
            };
            const float* bg = gif->GetImpl()->GetBackgroundColor();
            const uint8_t background[4] = {uint8_t(std::lround(bg[0] * 255)), uint8_t(std::lround(bg[1] * 255)),
                                           uint8_t(std::lround(bg[2] * 255)), uint8_t(std::lround(bg[3] * 255))};
            int32_t differing = 0;
            for (int32_t y = 0; y < reference->height; ++y) {
                for (int32_t x = 0; x < reference->width; ++x) {
                    const uint8_t* want = restoredToBackground(x, y) ? background : reference->Row(y) + x * 4;
                    const RGBA& got = canvas[static_cast<size_t>(y) * reference->width + x];
                    // Transparent is transparent whatever colour the reference leaves behind it.
                    const bool same = want[3] == 0 ? got.a == 0
                                                   : got == RGBA{want[0], want[1], want[2], want[3]};
                    if (!same && differing++ < 3) {
                        ADD_FAILURE() << c.name << " frame " << i << " at " << x << "," << y << ": " << got
                                      << " instead of " << RGBA{want[0], want[1], want[2], want[3]};
                    }
                }
            }
            EXPECT_EQ(differing, 0) << c.name << " frame " << i;
        }
        GetImageResourceManager().ReleaseResource(gif);
    }
}

TEST_F(GIFImageGLTest, FrameTableTimingAndBackground) {
    struct Case {
        const char* name;
        std::vector<float> durations;
        std::vector<float> background;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        // A delay of 0 shows for 0.1 s; the first frame has delay 0 here.
        {"dispose_prev", {0.1f, 1, 1, 1, 1}, {30 / 255.0f, 144 / 255.0f, 1, 1}},
        // Its background index (255) lies beyond the global palette: the background stays transparent.
        {"background_outside_palette", {0.1f, 0.1f}, {0, 0, 0, 0}},
        // One frame: it never ends.
        {"hopper", {inf}, {}},
    };
    for (const Case& c : cases) {
        const std::string file = test::TestDataFile(std::string("gif/") + c.name + ".gif");
        TALVO_REQUIRE_OUTSIDE_DATA(file);
        GIFImage* gif = Open(file);
        ASSERT_TRUE(gif->IsLoaded()) << c.name;
        const std::vector<GIFImageImpl::Frame>& frames = gif->GetImpl()->GetFrames();
        ASSERT_EQ(frames.size(), c.durations.size()) << c.name;
        for (size_t i = 0; i < frames.size(); ++i) EXPECT_FLOAT_EQ(frames[i].duration, c.durations[i]) << c.name << i;
        if (!c.background.empty()) {
            const float* bg = gif->GetImpl()->GetBackgroundColor();
            EXPECT_EQ(std::vector<float>(bg, bg + 4), c.background) << c.name;
        }
        if (frames.size() == 1) {
            ShowFrame(gif, 0);
            gif->Update(1000.0);
            EXPECT_EQ(gif->GetImpl()->GetCurrentFrame(), 0);
            EXPECT_TRUE(std::isinf(gif->GetNextFrameTime()));
        }
        GetImageResourceManager().ReleaseResource(gif);
    }
}

TEST_F(GIFImageGLTest, UnreadableFilesFailWithTheirReason) {
    talvo::test::TempFolder folder;
    const std::string trailerOnly = folder.File("trailer.gif");
    {
        // A logical screen, no colour table, then the trailer.
        const std::string bytes = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00\x3b", 14);
        folder.WriteFile("trailer.gif", bytes);
    }
    struct Case {
        std::string path;
        std::string message;
    };
    const std::string bomb = test::TestDataFile("gif/decompression_bomb.gif");
    std::vector<Case> cases = {
        {folder.File("missing.gif"), "GIFInfoLoadJob::Execute: couldn't open $NONE" + folder.File("missing.gif")},
        {trailerOnly, "GIFInfoLoadJob::Execute: $NONE" + trailerOnly + " has no image data"},
    };
    // An image descriptor of billions of pixels is refused by the table read, before anything is allocated.
    if (std::filesystem::exists(bomb)) cases.push_back({bomb, "GIFInfoLoadJob::Execute: $NONE" + bomb + " is invalid"});
    for (const Case& c : cases) {
        log::LogCapture capture;
        GIFImage* gif = Open(c.path);
        EXPECT_TRUE(gif->IsFailed()) << c.path;
        EXPECT_TRUE(capture.Contains(log::LogLevel::Error, c.message)) << c.message;
        GetImageResourceManager().ReleaseResource(gif);
    }
}

TEST_F(GIFImageGLTest, DrawingPlaysFramesAtTheirTimes) {
    const std::string file = test::TestDataFile("gif/dispose_none.gif");
    TALVO_REQUIRE_OUTSIDE_DATA(file);
    GIFImage* gif = GetImageResourceManager().CreateGIFImage("playing", Path(Root::None, file));
    RenderContext* target = renderer.CreateRenderContextNamed("target", Size2i(10, 10), 0);
    ASSERT_NE(target, nullptr);
    // Frames of one second each; the display clock starts at 5 s when the first frame is there.
    std::vector<double> nextTimes;
    double now = 5.0;
    ASSERT_TRUE(RunFramesUntil([&] { return nextTimes.size() >= 6; }, [&] {
        const AnimatedImageDraw draw = DrawGIFImage(*target, *gif, AnimatedImageTarget{.x = 0, .y = 0, .width = 10, .height = 10, .displayTime = now, .animate = true});
        if (draw.drewFrame && (nextTimes.empty() || draw.nextFrameTime != nextTimes.back())) {
            nextTimes.push_back(draw.nextFrameTime);
            now = draw.nextFrameTime;  // the caller draws again when the frame ends
        }
    }));
    // The fifth frame ends at 10 s; the loop starts again with the first, which ends at 11 s.
    EXPECT_EQ(nextTimes, (std::vector<double>{6.0, 7.0, 8.0, 9.0, 10.0, 11.0}));
    EXPECT_EQ(gif->GetImpl()->GetCurrentFrame(), 0);
}

}  // namespace
}  // namespace talvo::render
