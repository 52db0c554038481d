// Vector entities at rest drawn from a picture of themselves, through the whole road (an outside
// SWF file loaded by the XVG loader's job, the XVG model and entities, the canvas), read back
// headless: the frames drawn from the picture equal the frame drawn from the content pixel for
// pixel, and a moved camera, a changed part of the content or a changed alpha drops the picture.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/scene/EntityGroup.h"
#include "render/scene/SceneImpl.h"
#include "render/tests/ImageFiles.h"
#include "render/tests/vector/VectorRoadFixture.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"

namespace talvo::render::test {
namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

class RestingPicturesTest : public VectorRoadTest {
protected:
    void SetUp() override {
        VectorRoadTest::SetUp();
        if (HasFatalFailure()) return;
        pictures = &drawing->GetRestingPictures();
    }
    void TearDown() override {
        jobs.Settle();
        if (context != nullptr) renderer.DestroyRenderContext(context);
        context = nullptr;
        VectorRoadTest::TearDown();
    }

    // The file's first frame on a white stage, its stage scaled onto the whole target.
    XVGEntityImpl* Load(const std::string& swf) {
        scene->CreateEntity(MakeShape(Rect(-1000, -1000, 1000, 1000, FillStyle(Color(1.0f, 1.0f, 1.0f)))));
        XVGModel* model = CreateXVGModelNamed(GetModelManager(), caches.get(), "resting", Path(Root::None, swf),
                                              Path(Root::None, folder.File("cache")));
        models.push_back(GetModelManager().MakeOwned(model));
        XVGEntityImpl* entity = CreateXVGEntity(*scene->GetImpl());
        entity->SetModel(model);
        XVGModelImpl::FromHandle(model)->Load();
        context = MakeCanvasContext(kWidth, kHeight);
        return entity;
    }

    ViewParams View(float dx) const {
        ViewParams view;
        view.camera.SetOrthographic(dx, dx + 550.0f, 400.0f, 0.0f, -1, 1);
        view.viewport = glm::vec4(0, 0, kWidth, kHeight);
        return view;
    }

    std::vector<RGBA> Frame(const ViewParams& view, RenderSceneResult* result = nullptr) {
        renderer.BeginFrame();
        context->Clear();
        const RenderSceneResult r = CanvasRenderer::Get().RenderScene(*context, *scene->GetImpl(), view, false);
        if (result != nullptr) *result = r;
        renderer.EndFrame();
        return Read(*context);
    }

    // Frames until one is complete; that frame's pixels.
    std::vector<RGBA> Settle(const ViewParams& view) {
        RenderSceneResult result{.contentPending = true};
        std::vector<RGBA> pixels;
        for (int32_t frame = 0; frame < 50 && (result.contentPending || result.belowDesiredQuality); ++frame) {
            pixels = Frame(view, &result);
            (void)jobs.Settle();
        }
        EXPECT_FALSE(result.contentPending || result.belowDesiredQuality) << "still loading after 50 frames";
        return pixels;
    }

    static int32_t DifferingPixels(const std::vector<RGBA>& a, const std::vector<RGBA>& b) {
        if (a.size() != b.size()) return -1;
        int32_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            differing += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a ? 1 : 0;
        }
        return differing;
    }

    RestingPictures* pictures = nullptr;
    RenderContext* context = nullptr;
};

TEST_F(RestingPicturesTest, FramesAtRestEqualTheDrawnFramePixelForPixel) {
    // Gradients, overlapping shapes and strokes, and a file with masks.
    for (const char* name : {"simple_shapes_gradients_gradients", "simple_shapes_overlaps", "simple_shapes_masks"}) {
        SCOPED_TRACE(name);
        const std::string swf = TestDataFile(std::string("swf/render/") + name + "/test.swf");
        TALVO_REQUIRE_OUTSIDE_DATA(swf);
        renderer.DestroyScene(scene);
        scene = renderer.CreateScene();
        if (context != nullptr) renderer.DestroyRenderContext(context);
        Load(swf);
        ASSERT_NE(context, nullptr);
        pictures->ResetStatistics();
        const std::vector<RGBA> drawn = Settle(View(0.0f));
        EXPECT_EQ(pictures->GetStatistics().picturesLaid, 0);
        CanvasRenderer::Get().ResetStatistics();
        const size_t targets = renderer.GetRenderContexts().size();
        const std::vector<RGBA> made = Frame(View(0.0f));
        const std::vector<RGBA> kept = Frame(View(0.0f));
        // What rests is the picture's colour: the target it was drawn in (with its depth and
        // stencil) is gone.
        EXPECT_EQ(renderer.GetRenderContexts().size(), targets);
        EXPECT_EQ(pictures->GetStatistics().picturesMade, 1);
        EXPECT_EQ(pictures->GetStatistics().picturesLaid, 2);
        EXPECT_EQ(DifferingPixels(made, drawn), 0);
        EXPECT_EQ(DifferingPixels(kept, drawn), 0);
        // The frame that makes the picture draws the shapes; the next draws none of them.
        const int32_t shapesWhenMade = CanvasRenderer::Get().GetStatistics().shapesDrawn;
        EXPECT_GT(shapesWhenMade, 0);
        CanvasRenderer::Get().ResetStatistics();
        (void)Frame(View(0.0f));
        EXPECT_LT(CanvasRenderer::Get().GetStatistics().shapesDrawn, shapesWhenMade);
        EXPECT_LE(pictures->GetKeptPixels(), 2 * kWidth * kHeight);
    }
}

TEST_F(RestingPicturesTest, ChangesDropThePicture) {
    const std::string swf = TestDataFile("swf/render/simple_shapes_overlaps/test.swf");
    TALVO_REQUIRE_OUTSIDE_DATA(swf);
    XVGEntityImpl* entity = Load(swf);
    ASSERT_NE(context, nullptr);
    (void)Settle(View(0.0f));
    (void)Frame(View(0.0f));
    ASSERT_EQ(pictures->GetStatistics().picturesMade, 1);
    ASSERT_TRUE(HasChildList(entity->GetKind()));
    EntityImpl* child = EntityImpl::FromSiblingNode(static_cast<EntityGroupImpl*>(entity)->GetChildList()->next);

    struct Case {
        const char* name;
        std::function<void()> change;
        float dx;
    };
    const Case cases[] = {
        {"the camera moves", [] {}, 12.0f},
        {"a part of the content hides", [&] { child->SetVisible(false); }, 12.0f},
        {"the entity fades", [&] { entity->SetAlpha(0.5f); }, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        pictures->ResetStatistics();
        const std::vector<RGBA> changed = Frame(View(c.dx));
        EXPECT_EQ(pictures->GetStatistics().picturesDropped, 1);
        EXPECT_EQ(pictures->GetStatistics().picturesLaid, 0);
        // At rest again: the new picture shows the change as the content did.
        const std::vector<RGBA> made = Frame(View(c.dx));
        EXPECT_EQ(pictures->GetStatistics().picturesMade, 1);
        EXPECT_EQ(DifferingPixels(made, changed), 0);
    }
}

}  // namespace
}  // namespace talvo::render::test
