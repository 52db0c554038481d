// The render image road on the OpenGL back end, headless: an image file decoded by a job, uploaded
// at the end of a frame, drawn and read back upright, also after a simulated device loss.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "render/gpu/Image.h"
#include "render/models/ImageModel.h"
#include "render/tests/ImageFiles.h"
#include "render/tests/RendererJobsFixture.h"

namespace talvo::render {
namespace {

using test::Near;
using test::RGBA;

// Builds on the renderer-with-jobs fixture and adds a temp folder for the written image files.
class RenderImageGLTest : public test::RendererWithJobsTest {
protected:
    RenderImageGLTest() : RendererWithJobsTest(20) {}

    // Draws the image over the whole 4 x 4 context inside one frame and reads the pixels back only
    // after EndFrame. The 16 pixels come back in row order, so index = y * 4 + x.
    std::vector<RGBA> DrawAndRead(IRenderImage& image, RenderContext& context) {
        renderer.BeginFrame();
        context.DrawImage(image, 0, 0, 4, 4, Cxform());
        renderer.EndFrame();
        std::vector<RGBA> pixels(16);
        context.ReadPixels(Rect2i(0, 0, 4, 4), pixels.data());
        return pixels;
    }

    // Only the four corners are checked, through the approximate Near comparison. Row order puts
    // (3, 0) at index 3 and (0, 3) at index 12, so a vertical flip would swap red and blue with
    // green and white.
    static void ExpectQuadrants(const std::vector<RGBA>& pixels) {
        EXPECT_TRUE(Near(pixels[0], 1, 0, 0, 1)) << pixels[0];    // top left: red
        EXPECT_TRUE(Near(pixels[3], 0, 1, 0, 1)) << pixels[3];    // top right: green
        EXPECT_TRUE(Near(pixels[12], 0, 0, 1, 1)) << pixels[12];  // bottom left: blue
        EXPECT_TRUE(Near(pixels[15], 1, 1, 1, 1)) << pixels[15];  // bottom right: white
    }

    talvo::test::TempFolder folder;
};

TEST_F(RenderImageGLTest, AnImageFileIsDrawnUprightAndComesBackAfterADeviceLoss) {
    // The PNG is 4 x 4 and split into the four coloured quadrants.
    const Path path = test::WriteQuadrantPng(folder, "quadrants.png", 4, 4);
    FileImage* file = GetImageResourceManager().CreateFileImage(path, false, ImageFlag::None);
    ModelManager models;
    ImageModel* model = CreateImageModel(models, file);
    std::vector<bool> finished;
    model->OnLoaded([&](bool ok) { finished.push_back(ok); });
    EXPECT_EQ(file->GetSize(), Size2i(1, 1)) << "nothing is known before the file is read";

    // Load starts the decode job and returns at once, so the image reports loading straight away.
    file->Load(nullptr);
    EXPECT_TRUE(file->IsLoading());
    // The job's result is uploaded over later frames, so frames are run until loading ends. ASSERT
    // stops the test if that never happens.
    ASSERT_TRUE(RunFramesUntil([&] { return !file->IsLoading(); }));
    ASSERT_TRUE(file->IsLoaded());
    // The listener fires once, with success.
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(file->GetSize(), Size2i(4, 4));
    TBounds2D<float> bounds;
    // The model's bounds follow the decoded 4 x 4 size, from (0, 0) to (4, 4).
    EXPECT_EQ(model->GetBounds(bounds), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(4.0f)));

    RenderContext* context = renderer.CreateRenderContextNamed("image", Size2i(4, 4), 0);
    ASSERT_NE(context, nullptr);
    ExpectQuadrants(DrawAndRead(*file, *context));

    // The device is lost, then recreated, then the renderer is reset, in that order, before any
    // drawing.
    platform::GLDevice::Get().SimulateDeviceLoss();
    ASSERT_TRUE(platform::GetGPUManager().RecreateDevice());
    renderer.ResetDevice();
    EXPECT_TRUE(GetImageManager().GetErrorImage()->IsLoaded()) << "the built-ins are filled at once";
    // The file's underlying Image is polled here, because it is reloaded over frames while the
    // built-ins are ready at once.
    Image* image = file->GetImpl()->GetImage();
    ASSERT_TRUE(RunFramesUntil([&] { return image->IsLoaded(); }));
    ExpectQuadrants(DrawAndRead(*file, *context));
    // The models are destroyed before the file is released, and after release the manager no
    // longer finds the path.
    models.DestroyAll();
    GetImageResourceManager().ReleaseResource(file);
    EXPECT_EQ(GetImageManager().FindImage(path.GetString()), nullptr);
}

TEST_F(RenderImageGLTest, AnOutsidePngIsDecodedAndUploaded) {
    const std::string source = test::TestDataFile("pngsuite/png/basn6a08.png");
    TALVO_REQUIRE_OUTSIDE_DATA(source);
    // The absolute test-data path goes under Root::None, and this image is created with true where
    // the first test passed false.
    FileImage* file = GetImageResourceManager().CreateFileImage(Path(Root::None, source), true, ImageFlag::None);
    file->Load(nullptr);
    ASSERT_TRUE(RunFramesUntil([&] { return !file->IsLoading(); }));
    EXPECT_TRUE(file->IsLoaded());
    EXPECT_EQ(file->GetSize(), Size2i(32, 32));
    // A successful load also leaves a GPU texture behind.
    EXPECT_NE(file->GetTexture(), nullptr);
    GetImageResourceManager().ReleaseResource(file);
}

}  // namespace
}  // namespace talvo::render
