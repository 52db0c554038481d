// Which of its content, its picture or nothing an XVG entity shows, for every state of its model
// and impostor and both sides of the picture's size on screen; and the picture drawn by the canvas.

#include <memory>

#include "render/core/Renderer.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"
#include "render/scene/SceneImpl.h"
#include "render/tests/canvas/CanvasFixture.h"
#include "render/tests/vector/VectorFakes.h"
#include "render/vector/VectorDrawing.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"

namespace talvo::render::test {
namespace {

// Side in pixels of the square canvas that every test here draws into and builds its view from.
constexpr int32_t kSide = 200;

// Installs a manual loader and an impostor factory whose fakes the tests steer; `impostor` points
// at the factory's latest product, while ownership goes to whoever called the factory.
class VectorDrawingTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // If the base setup failed fatally, nothing more is built.
        if (HasFatalFailure()) return;
        drawing = std::make_unique<VectorDrawing>(renderer, CanvasRenderer::Get());
        SetXVGLoader(&loader);
        SetXVGImpostorFactory([this](EntityImpl&, const Path&) {
            auto made = std::make_unique<FakeImpostor>();
            impostor = made.get();
            return made;
        });
    }
    void TearDown() override {
        // Releases the models first, while the drawing, the loader and the impostor factory are
        // still in place, and clears the two global hooks only after the base teardown.
        models.clear();
        drawing.reset();
        CanvasTest::TearDown();
        SetXVGImpostorFactory(nullptr);
        SetXVGLoader(nullptr);
    }

    // An entity of a model loaded with an empty frame of 100 x 50 units (so it has its impostor).
    XVGEntityImpl* MakeEntity(bool load) {
        // The model is named "m" and reads /m.swf with /cache as its bitmap folder; `models` keeps
        // it owned until TearDown.
        XVGModel* model = CreateXVGModelNamed(GetModelManager(), nullptr, "m", Path(Root::None, "/m.swf"),
                                              Path(Root::None, "/cache"));
        models.push_back(GetModelManager().MakeOwned(model));
        // An empty frame leaves the entity at the size it was shown at before loading.
        XVGModelImpl::FromHandle(model)->SetBounds(TBounds2D<float>(glm::vec2(0.0f), glm::vec2(100.0f, 50.0f)));
        XVGEntityImpl* entity = CreateXVGEntity(*scene->GetImpl());
        entity->SetModel(model);
        // Load only hands a request to ManualXVGLoader, which holds it; with `load` false nothing
        // answers and the model stays loading.
        XVGModelImpl::FromHandle(model)->Load();
        // Deliver answers every held request at once with an empty frame and the same 100 x 50
        // bounds.
        if (load) loader.Deliver(std::make_shared<xvg::FrameDef>(), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(100.0f, 50.0f)));
        return entity;
    }

    std::unique_ptr<VectorDrawing> drawing;
    ManualXVGLoader loader;
    // The latest impostor the factory made, null until the factory is first called; not owned.
    FakeImpostor* impostor = nullptr;
    std::vector<ModelPtr<XVGModel>> models;
};

TEST_F(VectorDrawingTest, DecisionFollowsReadinessAndSizeOnScreen) {
    XVGEntityImpl* entity = MakeEntity(true);
    ASSERT_NE(impostor, nullptr);  // 100 x 50 units, 256 x 128 pixels
    const ViewState view(PixelView(kSide, kSide), 1.0f);
    // At view scale 1 a unit covers one pixel, so the entity's 100 x 50 units cover 100 x 50
    // pixels, under the impostor's 256 x 128 bitmap.
    const glm::mat4 m = CanvasRenderer::ComputeDrawMatrix(*entity, view);
    // Multiplied on the right, the scale acts in the entity's own space first: 4 x (100 x 50)
    // gives 400 x 200 pixels, wider than the 256-pixel bitmap, which puts it on the large side.
    const glm::mat4 large = m * glm::mat4(glm::vec4(4, 0, 0, 0), glm::vec4(0, 4, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1));

    struct Case {
        const char* name;
        bool impostorsOn;
        bool impostorReady;
        bool impostorFailed;
        bool large;
        VectorDrawMode mode;
        bool complete;
        // How many times the decision is expected to ask the impostor for its picture through
        // Touch.
        int32_t touches;
    };
    const Case cases[] = {
        {"impostors off", false, true, false, false, VectorDrawMode::Vectors, true, 0},
        {"small, picture ready", true, true, false, false, VectorDrawMode::Impostor, true, 0},
        {"small, picture missing: asked for, content meanwhile", true, false, false, false, VectorDrawMode::Vectors, false, 1},
        // Waiting for a picture that never comes would leave the frame incomplete for ever.
        {"small, picture failed: content, complete", true, false, true, false, VectorDrawMode::Vectors, true, 0},
        {"large: content", true, true, false, true, VectorDrawMode::Vectors, true, 0},
    };
    // The same entity and impostor serve every case, so each case first sets the fake's state and
    // zeroes its touch count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        impostor->ready = c.impostorReady;
        impostor->failed = c.impostorFailed;
        impostor->touches = 0;
        const VectorDrawDecision d = DecideVectorDrawMode(*entity, c.large ? large : m, view, c.impostorsOn);
        EXPECT_EQ(d.mode, c.mode);
        EXPECT_EQ(d.complete, c.complete);
        EXPECT_EQ(impostor->touches, c.touches);
    }
}

TEST_F(VectorDrawingTest, AModelStillLoadingShowsNothingOrItsPictureAndIsTouched) {
    XVGEntityImpl* entity = MakeEntity(false);
    const ViewState view(PixelView(kSide, kSide), 1.0f);
    const glm::mat4 m = CanvasRenderer::ComputeDrawMatrix(*entity, view);
    // Before its frame arrives the entity has nothing to draw, whether impostors are on or off.
    EXPECT_EQ(DecideVectorDrawMode(*entity, m, view, true).mode, VectorDrawMode::Nothing);
    EXPECT_EQ(DecideVectorDrawMode(*entity, m, view, false).mode, VectorDrawMode::Nothing);

    RenderContext* context = MakeCanvasContext(kSide, kSide);
    ASSERT_NE(context, nullptr);
    RenderSceneResult result;
    DrawScene(*context, &result);
    // A frame drawn while the model is still loading is reported as waiting for content.
    EXPECT_TRUE(result.contentPending);
    // Drawing touches the pending load exactly once, by its source path.
    EXPECT_EQ(loader.touched, std::vector<std::string>{"/m.swf"});
}

TEST_F(VectorDrawingTest, CanvasDrawsTheReadyPictureOverTheImpostorRectangle) {
    XVGEntityImpl* entity = MakeEntity(true);
    entity->SetTransform(Affine2D(glm::dvec2(40.0, 60.0)));
    // 4 x 4 RGBA texels; setting bytes 0 and 3 of each gives opaque red while green and blue stay
    // 0.
    std::vector<uint8_t> red(4 * 4 * 4);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    Image* picture =
        GetImageManager().CreateImage("picture", false, TextureFormat::RGBA8, TextureWrap::Clamp, TextureFilter::Nearest, ImageFlag::None);
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->Create(4, 4, TextureFormat::RGBA8));
    ASSERT_TRUE(picture->Upload(red.data()));
    impostor->ready = true;
    // The fake now reports a ready picture with this image's texture, and the small entity (100 x
    // 50 pixels, under 256 x 128) is drawn through it.
    impostor->texture = picture->GetTexture();
    ASSERT_NE(impostor->texture, nullptr);

    // Bounds 0..100 x 0..50 have their centre at 50, 25; moved by 40, 60 the rectangle spans x 40
    // to 140 and y 60 to 110. So 45,65 and 135,105 lie just inside it, and 145,65 and 45,115 lie
    // just outside.
    const std::vector<RGBA> pixels = DrawSettled(kSide, kSide);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSide * kSide));
    // The impostor's 100 x 50 centred on the bounds' centre, moved by the entity.
    EXPECT_EQ(At(pixels, kSide, 45, 65), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(At(pixels, kSide, 135, 105), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(At(pixels, kSide, 145, 65), (RGBA{0, 0, 0, 0}));
    EXPECT_EQ(At(pixels, kSide, 45, 115), (RGBA{0, 0, 0, 0}));
    GetImageManager().RemoveImage(picture);
}

}  // namespace
}  // namespace talvo::render::test
