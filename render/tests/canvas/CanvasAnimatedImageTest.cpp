// Animated GIF images on the canvas, headless on the OpenGL back end: the entity shows the
// placeholder state until the first frame is composed, then the frame of the view's time (equal to
// the resource's own canvas), and the result asks to be drawn again when that frame ends.

#include <filesystem>
#include <limits>

#include "render/core/ImageResourceManager.h"
#include "render/core/animated/GIFImage.h"
#include "render/models/ImageModel.h"
#include "render/scene/ImageEntity.h"
#include "render/tests/ImageFiles.h"
#include "render/tests/canvas/CanvasFixture.h"

namespace talvo::render::test {
namespace {

class CanvasAnimatedImageTest : public CanvasWithJobsTest {
protected:

    // One frame of the scene at display time `time`, read back.
    std::vector<RGBA> DrawAt(RenderContext& context, double time, RenderSceneResult& result) {
        const Size2i size = context.GetSize();
        ViewParams params = PixelView(size.width, size.height);
        params.time = time;
        renderer.BeginFrame();
        context.Clear();
        result = CanvasRenderer::Get().RenderScene(context, *scene->GetImpl(), params, false);
        renderer.EndFrame();
        EXPECT_TRUE(jobs.Settle());
        return Read(context);
    }
};

TEST_F(CanvasAnimatedImageTest, GIFEntityPlaysFramesAtTheViewsTime) {
    const std::string file = TestDataFile("gif/dispose_none.gif");
    TALVO_REQUIRE_OUTSIDE_DATA(file);
    GIFImage* gif = GetImageResourceManager().CreateGIFImage("playing", Path(Root::None, file));
    ASSERT_NE(gif, nullptr);
    renderer.SetImageAnimationEnabled(true);
    // The entity takes its bounds from the image's size, known once the frame table has been read.
    gif->Load();
    for (int32_t frame = 0; frame < 60 && gif->IsLoading(); ++frame) {
        renderer.BeginFrame();
        renderer.EndFrame();
        ASSERT_TRUE(jobs.Settle());
    }
    ASSERT_FALSE(gif->IsLoading());
    ImageEntity* entity = scene->CreateImageEntity(CreateImageModel(GetModelManager(), gif));
    ASSERT_NE(entity, nullptr);
    RenderContext* context = MakeCanvasContext(gif->GetSize().width, gif->GetSize().height);

    // Until the first frame is composed the frame is incomplete; the clock starts at 5 s.
    RenderSceneResult result{.contentPending = true};
    for (int32_t frame = 0; frame < 60 && result.contentPending && context != nullptr; ++frame) {
        DrawAt(*context, 5.0, result);
    }
    ASSERT_NE(context, nullptr);
    ASSERT_FALSE(result.contentPending);
    const Size2i size = gif->GetSize();

    // Frames of one second each: every draw names the end of the frame it showed, and shows what
    // the resource composed for that time. A frame still streaming in holds the one before.
    double now = 5.0;
    for (int32_t step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        std::vector<RGBA> drawn = DrawAt(*context, now, result);
        for (int32_t retry = 0; retry < 30 && result.nextFrameTime <= now; ++retry) drawn = DrawAt(*context, now, result);
        EXPECT_DOUBLE_EQ(result.nextFrameTime, 6.0 + step);
        std::vector<RGBA> composed(static_cast<size_t>(size.width) * size.height);
        gif->GetImpl()->GetCanvas()->ReadPixels(Rect2i(0, 0, size.width, size.height), composed.data());
        int32_t opaque = 0;
        for (size_t i = 0; i < drawn.size(); ++i) {
            if (composed[i].a != 255) continue;
            ++opaque;
            EXPECT_NEAR(drawn[i].r, composed[i].r, 2) << "pixel " << i;
            EXPECT_NEAR(drawn[i].g, composed[i].g, 2) << "pixel " << i;
            EXPECT_NEAR(drawn[i].b, composed[i].b, 2) << "pixel " << i;
        }
        EXPECT_GT(opaque, 0);
        now = result.nextFrameTime;
    }
    EXPECT_EQ(gif->GetImpl()->GetCurrentFrame(), 0);  // the loop started again

    // With image animation off nothing asks for another draw.
    renderer.SetImageAnimationEnabled(false);
    DrawAt(*context, now + 0.5, result);
    EXPECT_EQ(result.nextFrameTime, std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace talvo::render::test
