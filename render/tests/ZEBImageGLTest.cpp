// Animated ZEB resources on the OpenGL back end, headless: level files written on the spot, read by
// the load jobs, streamed to index textures and composed by the GPU, then read back and held
// pixel for pixel against the CPU form of the composition rule.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "foundation/config/EngineConfig.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/LogCapture.h"
#include "image/testing/ZebComposer.h"
#include "image/zeb/ZebFormat.h"
#include "platform/GLDevice.h"
#include "platform/Platform.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/core/animated/ZEBImage.h"
#include "render/gl/testing/GLFixture.h"
#include "render/tests/RendererJobsFixture.h"
#include "render/gpu/Image.h"
#include "render/tests/ImageFiles.h"

namespace talvo::render {
namespace {

using image::AnimFrameInfo;
using image::ZebImageRecord;
using image::ZebInfo;

// Red lands in the low byte, so Rgba(1, 2, 3, 4) is 0x04030201. Alpha is widened to uint32_t
// before the shift by 24, so a value of 128 or more does not shift into the sign bit of a promoted
// int.
uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return r | (g << 8) | (b << 16) | (uint32_t{a} << 24); }

ZebImageRecord Record(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t palette, uint8_t format = 0) {
    ZebImageRecord r;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    r.palette = palette;
    r.format = format;
    // size_t{w} makes the product unsigned and wide; two uint16_t values alone would multiply as
    // int.
    const size_t count = size_t{w} * h;
    for (size_t i = 0; i < count; ++i) {
        // Every index stays in 0..4, so any palette with at least five colours can hold it. For
        // palette 1, pixel 0 gets 1 and pixel 1 gets (7 + 1) % 5 = 3.
        const uint32_t index = static_cast<uint32_t>((i * 7 + palette) % 5);
        r.data.push_back(static_cast<uint8_t>(index));
        // Wide indices take two bytes each, low byte first, with a zero high byte.
        if (format == image::kZebWideIndices) r.data.push_back(0);
    }
    return r;
}

// A level of 8 x 6: frame 0 a reference with a transparent index, frame 1 the same reference under
// a delta rectangle (its own palette, a pass-through and a transparent index), frame 2 a reference
// of 16-bit indices on a smaller grid (scaled up by nearest sampling), 100 ms each.
struct Level {
    ZebInfo info;
    std::vector<ZebImageRecord> images;
};

Level MakeLevel() {
    Level level;
    level.info.header = {2, 8, 6, 3, 0, false};
    for (int32_t i = 0; i < 12; ++i) {
        // Twelve distinct colours; those with i = 3, 7 and 11 have alpha 128, so the comparison
        // also covers blending of half-transparent texels.
        level.info.palette.colours.push_back(Rgba(uint8_t(20 * i), uint8_t(255 - 15 * i), uint8_t(40 + 9 * i), i % 4 == 3 ? 128 : 255));
    }
    // With indices 0..4 the highest colour reached is 6 + 4 = 10 for the third palette, inside the
    // twelve colours.
    level.info.palette.paletteOffsets = {0, 5, 6};
    // The fields are start, duration, reference image and delta image, with 0xFFFF meaning no
    // delta. The starts 0, 100 and 200 with 100 ms each give the 0.3 s length checked later.
    level.info.frames = {{0, 100, 0, 0xFFFF}, {100, 100, 0, 1}, {200, 100, 2, 0xFFFF}};
    ZebImageRecord reference = Record(0, 0, 8, 6, 0);
    reference.transparentIndex = 2;
    ZebImageRecord delta = Record(2, 1, 3, 2, 1);
    delta.referenceIndex = 1;
    delta.transparentIndex = 3;
    ZebImageRecord wide = Record(0, 0, 4, 3, 2, image::kZebWideIndices);
    // Each pixel takes two bytes here, so byte 2 is the low byte of the second pixel's index.
    wide.data[2] = 4;  // 16-bit index 4 (low byte first); the others stay below 5
    level.images = {reference, delta, wide};
    return level;
}

// Equal up to the rounding of one 8-bit step; the first differing pixels are named.
::testing::AssertionResult SamePixels(const std::vector<uint8_t>& gpu, const std::vector<uint8_t>& cpu) {
    // Sizes are checked first so the loop may index both vectors by the same i.
    if (gpu.size() != cpu.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < gpu.size(); ++i) {
        // A channel may differ by one step; a difference of 2 fails.
        if (std::abs(int32_t{gpu[i]} - int32_t{cpu[i]}) > 1) {
            // p is the first byte of the failing pixel, so byte 13 reports pixel 3 from byte 12
            // on.
            const size_t p = i / 4 * 4;
            return ::testing::AssertionFailure() << "pixel " << i / 4 << ": " << int32_t{gpu[p]} << "," << int32_t{gpu[p + 1]}
                                                 << "," << int32_t{gpu[p + 2]} << "," << int32_t{gpu[p + 3]} << " instead of "
                                                 << int32_t{cpu[p]} << "," << int32_t{cpu[p + 1]} << "," << int32_t{cpu[p + 2]}
                                                 << "," << int32_t{cpu[p + 3]};
        }
    }
    return ::testing::AssertionSuccess();
}

Path WriteLevel(const talvo::test::TempFolder& folder, const std::string& name, const Level& level, bool compress = false) {
    MemoryStream stream(0, 4096);
    image::WriteZebFile(stream, level.info, level.images, compress);
    // The stream's bytes are written as they are into the temporary folder, which the load jobs
    // then read from disk.
    folder.WriteFile(name, std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize())));
    // The path has no root, which is why the missing-file message in AResourceReportsOneOutcome
    // carries the $NONE prefix.
    return Path(Root::None, folder.File(name));
}

class ZEBImageGLTest : public test::RendererWithJobsTest {
protected:
    ZEBImageGLTest() : RendererWithJobsTest(40) {}

    ZEBImage* Open(const std::string& name, const std::vector<Path>& levels) {
        ZEBImage* zeb = GetImageResourceManager().CreateZEBImage(name);
        // The size 8 x 6 matches the header of MakeLevel, and the count sets one level per path.
        zeb->SetInfo(8, 6, static_cast<int32_t>(levels.size()));
        for (size_t i = 0; i < levels.size(); ++i) zeb->SetLevelPath(static_cast<int32_t>(i), levels[i]);
        return zeb;
    }

    std::vector<uint8_t> Read(ZEBImageImpl& impl, int32_t level) {
        RenderContext* context = impl.GetLevel(level).renderContext;
        const Size2i size = context->GetSize();
        // Four bytes per pixel: the 8 x 6 level gives 192 bytes.
        std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height * 4);
        context->ReadPixels(Rect2i(0, 0, size.width, size.height), pixels.data());
        return pixels;
    }

    // Plays level 0 at display time `now` until it has composed `frame`.
    bool PlayTo(ZEBImageImpl& impl, double now, int32_t frame) {
        // The predicate checks readiness as well as the frame number, so Read never catches a
        // frame that is still being composed. The same `now` is used for every pass; false means
        // RunFramesUntil gave up.
        return RunFramesUntil([&] { return impl.GetLevel(0).currentFrame == frame && impl.IsLevelReady(0); },
                              [&] {
                                  impl.Update(now);
                                  impl.PrefetchFrames(0);
                                  impl.RenderLevel(0);
                              });
    }

    talvo::test::TempFolder folder;
};

TEST_F(ZEBImageGLTest, GPUCompositionEqualsTheCPURuleForEveryFrame) {
    const Level level = MakeLevel();
    ZEBImage* zeb = Open("anim", {WriteLevel(folder, "anim0.zeb", level)});
    ZEBImageImpl& impl = *zeb->GetImpl();
    std::vector<bool> outcomes;
    zeb->AddStateCallback([&](bool ok) { outcomes.push_back(ok); });
    // The state callback is added before any frame runs, so it sees the first outcome.
    ASSERT_TRUE(RunFramesUntil([&] { return impl.IsFirstFrameReady(); }));
    // Exactly one outcome, and it is a success.
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_DOUBLE_EQ(impl.GetLength(), 0.3);
    EXPECT_NE(GetImageManager().FindImage("anim|0|first"), nullptr);
    EXPECT_EQ(GetImageManager().FindImage("_palette_anim_0")->GetSize(), Size2i(12, 1));

    const std::vector<uint8_t> first = Read(impl, 0);
    // Frame 0 has no delta, so the CPU rule gets only the reference image.
    EXPECT_TRUE(SamePixels(first, image::test::ComposeZebFrame(level.info.palette, level.images[0], nullptr, 8, 6)));

    // 0.15 s falls in frame 1 (100 to 200 ms) and 0.25 s in frame 2 (200 to 300 ms).
    const std::pair<double, int32_t> steps[] = {{0.0, 0}, {0.15, 1}, {0.25, 2}};
    for (const auto& [now, frame] : steps) {
        ASSERT_TRUE(PlayTo(impl, now, frame)) << frame;
        const AnimFrameInfo& info = level.info.frames[frame];
        // Only frame 1 has a delta; the others pass nullptr, as for the first frame.
        const ZebImageRecord* delta = info.HasDelta() ? &level.images[info.delta] : nullptr;
        EXPECT_TRUE(SamePixels(Read(impl, 0),
                               image::test::ComposeZebFrame(level.info.palette, level.images[info.reference], delta, 8, 6)))
            << "frame " << frame;
    }
    // The frame after the wrap ends in the future, not a whole loop in the past.
    ASSERT_TRUE(PlayTo(impl, 0.35, 0));
    // 0.35 s wraps to 0.05 s into the 0.3 s loop, inside frame 0, which ends at 0.1 s; the next
    // frame is due at 0.3 + 0.1 = 0.4 s.
    EXPECT_NEAR(impl.GetNextFrameTime(0, 0.35), 0.4, 1e-4);
}

TEST_F(ZEBImageGLTest, AResourceReportsOneOutcome) {
    const Path good = WriteLevel(folder, "good.zeb", MakeLevel());
    const Path missing(Root::None, folder.File("missing.zeb"));
    struct Case {
        std::vector<Path> levels;
        std::vector<bool> outcomes;
    };
    // A level that fails before another shows a frame leaves the resource loading, then loaded.
    for (const Case& c : {Case{{good, missing}, {true}}, Case{{missing, missing}, {false}}}) {
        log::LogCapture capture;
        ZEBImage* zeb = Open("outcome", c.levels);
        std::vector<bool> outcomes;
        zeb->AddStateCallback([&](bool ok) { outcomes.push_back(ok); });
        ASSERT_TRUE(RunFramesUntil([&] { return zeb->IsLoaded() || zeb->IsFailed(); }));
        // Further frames run until RunFramesUntil gives up, so a second, late callback would show
        // up in `outcomes`.
        RunFramesUntil([] { return false; });
        EXPECT_EQ(outcomes, c.outcomes);
        EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "ZEBInfoLoadJob::Execute: File $NONE" + missing.GetString() + " doesn't exist"));
        // Releasing the resource lets the next case create one of the same name afresh.
        GetImageResourceManager().ReleaseResource(zeb);
    }
}

TEST_F(ZEBImageGLTest, BrokenLevelsFailWithoutReadingPastTheirData) {
    Level shortIndices = MakeLevel();
    // The level expects 48 indices but gets 10.
    shortIndices.images[0].data.resize(10);  // 8 x 6 indices expected
    Level noColours = MakeLevel();
    noColours.info.palette.colours.clear();
    Level badPalette = MakeLevel();
    // The level has three palette offsets, so palette 9 has none.
    badPalette.images[0].palette = 9;
    struct Case {
        const char* name;
        Level level;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"short", shortIndices, "ImageLoader::IssueLoadJob invalid image received for: "},
        {"palette", badPalette, "ImageLoader::IssueLoadJob invalid image received for: "},
        {"colours", noColours, "has no frames or no colours"},
    };
    for (const Case& c : cases) {
        log::LogCapture capture;
        ZEBImage* zeb = Open(c.name, {WriteLevel(folder, std::string(c.name) + ".zeb", c.level)});
        RunFramesUntil([&] { return zeb->IsFailed(); });
        // A failed level never reports its first frame.
        EXPECT_FALSE(zeb->GetImpl()->IsFirstFrameReady()) << c.name;
        EXPECT_TRUE(capture.Contains(log::LogLevel::Error, c.message)) << c.name;
        GetImageResourceManager().ReleaseResource(zeb);
    }
}

TEST_F(ZEBImageGLTest, StillAndDurationlessLevelsShowTheirFirstFrame) {
    Level still = MakeLevel();
    still.info.frames = {{0, 0, 0, 0xFFFF}};
    Level durationless = MakeLevel();
    // Setting every start and duration to 0 takes the same path as the still level.
    for (AnimFrameInfo& frame : durationless.info.frames) frame.start = frame.duration = 0;
    for (const Level& level : {still, durationless}) {
        ZEBImage* zeb = Open("still", {WriteLevel(folder, "still.zeb", level)});
        ZEBImageImpl& impl = *zeb->GetImpl();
        ASSERT_TRUE(RunFramesUntil([&] { return impl.IsFirstFrameReady(); }));
        // A level without a positive duration has no finite length.
        EXPECT_TRUE(std::isinf(impl.GetLength()));
        // A zero duration is stored as 2147483647 ms.
        EXPECT_EQ(impl.GetLevel(0).frames[0].duration, 2147483647u);
        ASSERT_TRUE(PlayTo(impl, 10.0, 0));
        // That duration in seconds: the frame shown at 10 s ends at 10 + 2147483.647.
        EXPECT_NEAR(impl.GetNextFrameTime(0, 10.0), 10.0 + 2147483.647, 1e-3);
        GetImageResourceManager().ReleaseResource(zeb);
    }
}

TEST_F(ZEBImageGLTest, PrefetchFollowsTheHalfSecondBudget) {
    // Frames of 100 ms: six are requested (the budget reaches 0 after the fifth, goes negative after
    // the sixth). One frame of 1000 ms then short ones: two.
    struct Case {
        std::vector<uint32_t> durations;
        size_t requested;
    };
    for (const Case& c : {Case{{100, 100, 100, 100, 100, 100, 100, 100}, 6}, Case{{1000, 100, 100, 100}, 2}}) {
        Level level = MakeLevel();
        level.info.frames.clear();
        const ZebImageRecord reference = level.images[0];
        // Every frame shows its own copy of the reference image, and imageCount is kept equal to
        // the number of records.
        level.images.assign(c.durations.size(), reference);
        level.info.header.imageCount = static_cast<uint16_t>(c.durations.size());
        uint32_t start = 0;
        for (size_t i = 0; i < c.durations.size(); ++i) {
            // Starts add up the durations before them: 0, 100, 200 and so on for the first case.
            level.info.frames.push_back({start, c.durations[i], static_cast<uint16_t>(i), 0xFFFF});
            start += c.durations[i];
        }
        ZEBImage* zeb = Open("prefetch", {WriteLevel(folder, "prefetch.zeb", level)});
        ZEBImageImpl& impl = *zeb->GetImpl();
        ASSERT_TRUE(RunFramesUntil([&] { return impl.IsFirstFrameReady(); }));
        // One explicit prefetch after the first frame; the count then covers the slots that are
        // loaded or still loading.
        impl.PrefetchFrames(0);
        size_t asked = 0;
        for (const ZEBImageImpl::ImageSlot& slot : impl.GetLevel(0).images) {
            asked += slot.image->IsLoaded() || slot.image->IsLoading() ? 1 : 0;
        }
        EXPECT_EQ(asked, c.requested);
        GetImageResourceManager().ReleaseResource(zeb);
    }
}

}  // namespace
}  // namespace talvo::render
