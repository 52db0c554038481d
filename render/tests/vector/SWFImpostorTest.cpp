// The SWF impostor over a converter the test answers: the low-resolution picture's size from the
// model's bounds, drawing it until complete, the final PNG preferred once written, and the file
// removed with the model.

#include <filesystem>
#include <memory>

#include "foundation/testing/TempFolder.h"
#include "image/codecs/ImageWriter.h"
#include "render/gpu/Image.h"
#include "render/tests/canvas/CanvasFixture.h"
#include "render/tests/vector/VectorFakes.h"
#include "render/vector/SWFImpostor.h"
#include "render/vector/XVGModel.h"

namespace talvo::render::test {
namespace {

class SWFImpostorTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        if (HasFatalFailure()) return;
        SetXVGLoader(&loader);
        SetSwfPictureSource(&converter);
    }
    void TearDown() override {
        impostors.clear();
        models.clear();
        CanvasTest::TearDown();
        SetSwfPictureSource(nullptr);
        SetXVGLoader(nullptr);
    }

    // A model of `name` loaded with an empty frame of the given bounds, and its impostor with a
    // 256-pixel low-resolution picture.
    SWFImpostorImpl* Make(const std::string& name, float width, float height) {
        XVGModel* model = CreateXVGModelNamed(GetModelManager(), nullptr, name, Path(Root::None, "/" + name + ".swf"), Path());
        models.push_back(GetModelManager().MakeOwned(model));
        XVGModelImpl::FromHandle(model)->Load();
        loader.Deliver(std::make_shared<xvg::FrameDef>(), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(width, height)));
        SwfImpostorModel* impostor = CreateSWFImpostor(GetModelManager(), model, 1024, 256, Path(Root::None, folder.Path()));
        impostors.push_back(GetModelManager().MakeOwned(impostor));
        return SWFImpostorImpl::FromHandle(impostor);
    }

    ManualXVGLoader loader;
    FakePictureSource converter;
    talvo::test::TempFolder folder;
    std::vector<ModelPtr<XVGModel>> models;
    std::vector<ModelPtr<SwfImpostorModel>> impostors;
};

TEST_F(SWFImpostorTest, LowResolutionPictureTakesTheBoundsRatio) {
    struct Case {
        float width, height;
        int32_t pictureHeight;
    };
    for (const Case& c : {Case{400, 300, 192}, Case{300, 400, 341}}) {
        SCOPED_TRACE(c.height);
        SWFImpostorImpl* impostor = Make("m" + std::to_string(c.pictureHeight), c.width, c.height);
        const SwfImpostorImage image = impostor->GetImage();
        EXPECT_FALSE(image.final);
        EXPECT_NE(image.texture, nullptr);
        ASSERT_NE(impostor->GetLowResImage(), nullptr);
        EXPECT_EQ(impostor->GetLowResImage()->GetSize(), Size2i(256, c.pictureHeight));
    }
    ASSERT_EQ(converter.requested.size(), 2u);
    EXPECT_EQ(converter.requested[0].size, 1024);
    EXPECT_EQ(converter.requested[0].output, folder.File("swf-impostor-m192.png"));
}

TEST_F(SWFImpostorTest, BoundsWithoutWidthGiveNothing) {
    SWFImpostorImpl* impostor = Make("flat", 0, 300);
    for (int i = 0; i < 2; ++i) {
        const SwfImpostorImage image = impostor->GetImage();
        EXPECT_EQ(image.texture, nullptr);
        EXPECT_FALSE(image.final);
    }
    EXPECT_EQ(impostor->GetLowResImage(), nullptr);
    EXPECT_TRUE(converter.resumes.empty());
}

TEST_F(SWFImpostorTest, DrawsUntilCompleteThenPrefersTheWrittenPngAndRemovesIt) {
    SWFImpostorImpl* impostor = Make("deck", 400, 300);
    converter.nextDraw = LowResDrawResult{.abandoned = false, .incomplete = true};
    impostor->GetImage();
    converter.nextDraw = LowResDrawResult{};
    impostor->GetImage();
    impostor->GetImage();  // complete: served without drawing
    EXPECT_EQ(converter.resumes, (std::vector<bool>{false, true}));
    EXPECT_EQ(impostor->GetLowResState(), SWFImpostorImpl::LowResState::Complete);
    EXPECT_GE(converter.prioritized, 1);

    // The converter writes the picture and reports success: the PNG is final from then on.
    const std::string png = converter.requested[0].output;
    std::vector<uint8_t> pixels(8 * 6 * 4, 255);
    ASSERT_TRUE(image::WriteImage(8 * 4, pixels.data(), 4, 8, 6, Path(Root::None, png), image::ImageFileFormat::PNG, 0));
    converter.callback(converter.requested[0].model, TBounds2D<float>(), true);
    SwfImpostorImage image = impostor->GetImage();  // asks the PNG to load; low resolution meanwhile
    for (int i = 0; i < 5 && !image.final; ++i) {
        renderer.BeginFrame();
        renderer.EndFrame();
        image = impostor->GetImage();
    }
    EXPECT_TRUE(image.final);
    EXPECT_TRUE(impostor->IsLoaded());
    EXPECT_EQ(converter.resumes.size(), 2u);

    impostors.clear();
    EXPECT_EQ(converter.cancelled, 1);
    EXPECT_FALSE(std::filesystem::exists(png));
}

}  // namespace
}  // namespace talvo::render::test
