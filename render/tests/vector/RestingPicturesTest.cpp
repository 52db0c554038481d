// Vector entities at rest drawn from a picture of themselves, through the whole road (an outside
// SWF file loaded by the XVG loader's job, the XVG model and entities, the canvas), read back
// headless: the frames drawn from the picture equal the frame drawn from the content pixel for
// pixel, and a moved camera, a changed part of the content or a changed alpha drops the picture.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render/models/ShapeModel.h"
#include "render/scene/EntityGroup.h"
#include "render/scene/SceneImpl.h"
#include "render/tests/ImageFiles.h"
#include "render/tests/vector/VectorRoadFixture.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"
#include "vector/testing/SwfBuilder.h"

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

    // Overlapping shapes: most of the tests' art.
    static std::string OverlapsFile() { return TestDataFile("swf/render/simple_shapes_overlaps/test.swf"); }
    // A camera move of eight pixels to the right (the stage's 550 units over 320 pixels).
    static constexpr float kEightPixelsRight = 8.0f * 550.0f / 320.0f;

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

    std::string WriteSwf(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string file = folder.File(name);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    static int32_t DifferingPixels(const std::vector<RGBA>& a, const std::vector<RGBA>& b) {
        if (a.size() != b.size()) return -1;
        int32_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            differing += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a ? 1 : 0;
        }
        return differing;
    }

    // The sum over the pixels of how far each channel lies apart.
    static int64_t Distance(const std::vector<RGBA>& a, const std::vector<RGBA>& b) {
        int64_t distance = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            distance += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b) +
                        std::abs(a[i].a - b[i].a);
        }
        return distance;
    }

    // The shape models drawn under `entity`.
    static void ShapeModelsUnder(EntityImpl& entity, std::vector<const ShapeModelImpl*>& out) {
        if (!HasChildList(entity.GetKind())) return;
        auto& group = static_cast<EntityGroupImpl&>(entity);
        for (IntrusiveListNode* node = group.GetChildList()->next; node != group.GetChildList(); node = node->next) {
            EntityImpl& child = *EntityImpl::FromSiblingNode(node);
            if (child.GetModel() != nullptr && child.GetModel()->GetKind() == ModelKind::Shape) {
                out.push_back(static_cast<const ShapeModelImpl*>(child.GetModel()));
            }
            ShapeModelsUnder(child, out);
        }
    }
    static int32_t ModelsWithMeshes(const std::vector<const ShapeModelImpl*>& models) {
        int32_t with = 0;
        for (const ShapeModelImpl* model : models) with += model->GetMeshBytes() > 0 ? 1 : 0;
        return with;
    }

    RestingPictures* pictures = nullptr;
    RenderContext* context = nullptr;
};

// Small art under a picture of the whole target: the picture outweighs the meshes, so they go while
// it rests. A move lays the last picture moved (the frame saying it is below the quality wanted)
// until the shapes have made their meshes again; the art then draws complete, and back where it
// was, pixel for pixel as before.
TEST_F(RestingPicturesTest, MeshesGoWhileThePictureRestsAndComeBackAfterAMove) {
    const std::string swf = OverlapsFile();
    TALVO_REQUIRE_OUTSIDE_DATA(swf);
    XVGEntityImpl* entity = Load(swf);
    ASSERT_NE(context, nullptr);
    const std::vector<RGBA> drawn = Settle(View(0.0f));
    std::vector<const ShapeModelImpl*> models;
    ShapeModelsUnder(*entity, models);
    ASSERT_FALSE(models.empty());
    ASSERT_EQ(ModelsWithMeshes(models), static_cast<int32_t>(models.size()));
    const int32_t residentDrawn = GetMeshManager().GetResidentBytes();

    // The picture is made, then laid; the frame after gives the meshes back.
    pictures->ResetStatistics();
    EXPECT_EQ(DifferingPixels(Frame(View(0.0f)), drawn), 0);
    EXPECT_EQ(DifferingPixels(Frame(View(0.0f)), drawn), 0);
    EXPECT_EQ(ModelsWithMeshes(models), static_cast<int32_t>(models.size()));
    EXPECT_EQ(DifferingPixels(Frame(View(0.0f)), drawn), 0);
    EXPECT_EQ(pictures->GetStatistics().meshesReleased, 1);
    EXPECT_EQ(ModelsWithMeshes(models), 0);
    EXPECT_LT(GetMeshManager().GetResidentBytes(), residentDrawn);
    EXPECT_EQ(DifferingPixels(Frame(View(0.0f)), drawn), 0);

    const float dx = kEightPixelsRight;
    RenderSceneResult result;
    const std::vector<RGBA> meanwhile = Frame(View(dx), &result);
    EXPECT_TRUE(result.belowDesiredQuality || result.contentPending);
    EXPECT_EQ(pictures->GetStatistics().standInsLaid, 1);
    const std::vector<RGBA> moved = Settle(View(dx));
    EXPECT_EQ(ModelsWithMeshes(models), static_cast<int32_t>(models.size()));
    // The stand-in shows the art where it moved to: it differs from the complete frame only in the
    // strip the old picture did not cover, far less than the art left where it was.
    const int32_t unmoved = DifferingPixels(drawn, moved);
    EXPECT_LE(DifferingPixels(meanwhile, moved), 9 * kHeight);
    EXPECT_LT(DifferingPixels(meanwhile, moved), unmoved / 2) << unmoved;

    EXPECT_EQ(DifferingPixels(Settle(View(0.0f)), drawn), 0);
    for (int32_t frame = 0; frame < 3; ++frame) EXPECT_EQ(DifferingPixels(Frame(View(0.0f)), drawn), 0);
    EXPECT_EQ(ModelsWithMeshes(models), 0);
}

// A step that leaves the art often fades it as the camera moves: the stand-in is laid at the new
// alpha rather than the art showing only the shapes whose meshes are back.
TEST_F(RestingPicturesTest, AFadeWhileMovingLaysTheStandInAtTheNewAlpha) {
    const std::string swf = OverlapsFile();
    TALVO_REQUIRE_OUTSIDE_DATA(swf);
    XVGEntityImpl* entity = Load(swf);
    ASSERT_NE(context, nullptr);
    const std::vector<RGBA> drawn = Settle(View(0.0f));
    pictures->ResetStatistics();
    for (int32_t frame = 0; frame < 3; ++frame) (void)Frame(View(0.0f));
    ASSERT_EQ(pictures->GetStatistics().meshesReleased, 1);

    entity->SetAlpha(0.5f);
    const float dx = kEightPixelsRight;
    RenderSceneResult result;
    const std::vector<RGBA> meanwhile = Frame(View(dx), &result);
    EXPECT_TRUE(result.belowDesiredQuality || result.contentPending);
    EXPECT_EQ(pictures->GetStatistics().standInsLaid, 1);
    const std::vector<RGBA> faded = Settle(View(dx));
    // Where shapes overlap, half of each differs from half of the whole; elsewhere the stand-in
    // shows what the faded art does, far nearer than the art before the fade.
    EXPECT_LT(4 * Distance(meanwhile, faded), Distance(drawn, faded));
}

// The meshes stay while an entity is drawn from them: a camera that never rests, the same file
// shown a second time and moving while the first rests, and art whose meshes outweigh its picture
// (seen small, the picture covers a few pixels).
TEST_F(RestingPicturesTest, MeshesStayWhileTheyAreDrawnOrOutweighThePicture) {
    const std::string swf = OverlapsFile();
    TALVO_REQUIRE_OUTSIDE_DATA(swf);
    XVGEntityImpl* entity = Load(swf);
    ASSERT_NE(context, nullptr);
    (void)Settle(View(0.0f));
    std::vector<const ShapeModelImpl*> models;
    ShapeModelsUnder(*entity, models);
    ASSERT_FALSE(models.empty());
    pictures->ResetStatistics();
    for (int32_t frame = 1; frame <= 6; ++frame) {
        RenderSceneResult result;
        (void)Frame(View(static_cast<float>(frame)), &result);
        (void)jobs.Settle();
        EXPECT_EQ(ModelsWithMeshes(models), static_cast<int32_t>(models.size())) << frame;
    }
    EXPECT_EQ(pictures->GetStatistics().picturesMade, 0);

    XVGEntityImpl* second = CreateXVGEntity(*scene->GetImpl());
    second->SetModel(VectorRoadTest::models.back().get());
    (void)Settle(View(0.0f));
    for (int32_t frame = 1; frame <= 6; ++frame) {
        second->SetTransform(Affine2D::FromTranslationScaleRotation({frame, 0.0}, {1.0, 1.0}, 0.0));
        RenderSceneResult result;
        (void)Frame(View(0.0f), &result);
        EXPECT_FALSE(result.belowDesiredQuality || result.contentPending) << frame;
        EXPECT_EQ(ModelsWithMeshes(models), static_cast<int32_t>(models.size())) << frame;
    }
    EXPECT_GE(pictures->GetStatistics().picturesLaid, 4);
    scene->GetImpl()->DestroyEntity(second);
    pictures->ResetStatistics();

    ViewParams far;
    far.camera.SetOrthographic(0.0f, 550.0f * 20.0f, 400.0f * 20.0f, 0.0f, -1, 1);
    far.viewport = glm::vec4(0, 0, kWidth, kHeight);
    (void)Settle(far);
    for (int32_t frame = 0; frame < 4; ++frame) (void)Frame(far);
    EXPECT_EQ(pictures->GetStatistics().picturesMade, 1);
    EXPECT_EQ(pictures->GetStatistics().meshesReleased, 0);
    EXPECT_EQ(ModelsWithMeshes(models), static_cast<int32_t>(models.size()));
}

TEST_F(RestingPicturesTest, FramesAtRestEqualTheDrawnFramePixelForPixel) {
    // Files built here whose filters, and whose stroke kept as wide on screen, reach far beyond their
    // shapes (the picture once covered the shapes' bounds only, and cut them away); then gradients,
    // overlapping shapes and strokes, and a file with masks.
    std::vector<std::pair<std::string, std::string>> files = {
        {"a square with a glow and a drop shadow", WriteSwf("glow.swf", xvg::test::GlowAndShadowSquareSwf())},
        {"a square stroked 60 pixels wide on screen", WriteSwf("stroke.swf", xvg::test::ScreenStrokeSquareSwf())},
    };
    for (const char* name : {"simple_shapes_gradients_gradients", "simple_shapes_overlaps", "simple_shapes_masks"}) {
        files.emplace_back(name, TestDataFile(std::string("swf/render/") + name + "/test.swf"));
    }
    for (const auto& [name, swf] : files) {
        SCOPED_TRACE(name);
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
    const std::string swf = OverlapsFile();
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
        (void)Frame(View(c.dx));
        EXPECT_EQ(pictures->GetStatistics().picturesDropped, 1);
        EXPECT_EQ(pictures->GetStatistics().picturesLaid, 0);
        // The shapes gave their meshes back while the picture rested: the content is complete once
        // they are made again. At rest again, the new picture shows the change as the content did.
        const std::vector<RGBA> changed = Settle(View(c.dx));
        const std::vector<RGBA> made = Frame(View(c.dx));
        EXPECT_EQ(pictures->GetStatistics().picturesMade, 1);
        EXPECT_EQ(DifferingPixels(made, changed), 0);
    }
}

}  // namespace
}  // namespace talvo::render::test
