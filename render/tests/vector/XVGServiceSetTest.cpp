// The program's vector-graphics services: models of one file share one load through the SWF
// loader's jobs, a model that goes while its load runs is never called back, a file that cannot be
// read fails its models, a listener may react to its own answer, and content loaded through the jobs
// draws as content loaded at once does.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "render/scene/SceneImpl.h"
#include "render/tests/ImageFiles.h"
#include "render/tests/canvas/CanvasFixture.h"
#include "render/text/GlyphCaches.h"
#include "render/vector/VectorDrawing.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"
#include "render/vector/XVGServiceSet.h"
#include "render/vector/testing/XVGTestServices.h"
#include "text/fonts/FontManager.h"

namespace talvo::render::test {
namespace {

namespace fs = std::filesystem;

class XVGServiceSetTest : public CanvasWithJobsTest {
protected:
    void SetUp() override {
        CanvasWithJobsTest::SetUp();
        if (HasFatalFailure()) return;
        caches = std::make_unique<GlyphCaches>(fonts);
    }
    void TearDown() override {
        jobs.Settle();
        models.clear();
        CanvasWithJobsTest::TearDown();
        caches.reset();
    }

    XVGModelImpl& MakeModel(const std::string& name, const std::string& swf) {
        XVGModel* model = CreateXVGModelNamed(GetModelManager(), caches.get(), name, Path(Root::None, swf),
                                              Path(Root::None, folder.File("cache")));
        models.push_back(GetModelManager().MakeOwned(model));
        return *XVGModelImpl::FromHandle(model);
    }

    // Loads the file through whichever services are installed and draws its content over `view`,
    // settled (at most 50 frames).
    std::vector<RGBA> Draw(const std::string& name, const std::string& swf, const TBounds2D<float>& view,
                           int32_t width, int32_t height) {
        renderer.DestroyScene(scene);
        scene = renderer.CreateScene();
        SceneImpl& impl = *scene->GetImpl();
        XVGModelImpl& model = MakeModel(name, swf);
        XVGEntityImpl* entity = CreateXVGEntity(impl);
        // The size the program gives a model before it loads: a unit square would be culled as too small.
        model.SetBounds(view);
        entity->SetModel(model.GetHandle());
        model.Load();
        RenderContext* context = MakeCanvasContext(width, height);
        if (context == nullptr) return {};
        ViewParams params;
        params.camera.SetOrthographic(view.min.x, view.max.x, view.max.y, view.min.y, -1, 1);
        params.viewport = glm::vec4(0, 0, width, height);
        RenderSceneResult result{.contentPending = true};
        std::vector<RGBA> pixels;
        for (int32_t frame = 0; frame < 50 && (model.IsLoading() || result.contentPending || result.belowDesiredQuality);
             ++frame) {
            renderer.BeginFrame();
            context->Clear();
            result = CanvasRenderer::Get().RenderScene(*context, impl, params, false);
            renderer.EndFrame();
            pixels = Read(*context);
            if (!jobs.Settle()) break;
        }
        EXPECT_FALSE(result.contentPending) << name << ": still loading after 50 frames";
        renderer.DestroyRenderContext(context);
        return pixels;
    }

    text::FontManager fonts;
    std::unique_ptr<GlyphCaches> caches;
    talvo::test::TempFolder folder;
    std::vector<ModelPtr<XVGModel>> models;
};

std::string CaseFile(const char* name) { return TestDataFile(std::string("swf/render/") + name + "/test.swf"); }

TEST_F(XVGServiceSetTest, ModelsOfOneFileShareOneLoadAndAModelThatGoesIsNeverCalled) {
    const std::string swf = CaseFile("simple_shapes_masks");
    TALVO_REQUIRE_OUTSIDE_DATA(swf);
    XVGServiceSet services(renderer, CanvasRenderer::Get());
    XVGModelImpl& first = MakeModel("first", swf);
    XVGModelImpl& second = MakeModel("second", swf);
    XVGModelImpl& third = MakeModel("third", swf);
    first.Load();
    second.Load();
    third.Load();
    EXPECT_EQ(services.GetLoader().GetListenerCount(), 3u);
    EXPECT_EQ(services.GetLoader().GetLoader().GetState(first.GetSourcePath()), xvg::XVGLoader::RequestState::Loading);
    // The third goes while the load runs: its listener leaves the request.
    models.pop_back();
    EXPECT_EQ(services.GetLoader().GetListenerCount(), 2u);
    ASSERT_TRUE(jobs.Settle());
    EXPECT_TRUE(first.IsLoaded());
    EXPECT_TRUE(second.IsLoaded());
    // One frame shared by both, and nothing left behind for their listeners.
    EXPECT_EQ(first.GetFrameDef(), second.GetFrameDef());
    EXPECT_NE(first.GetFrameDef(), nullptr);
    EXPECT_EQ(services.GetLoader().GetListenerCount(), 0u);
    // The bitmaps of the file go into the first model's folder.
    EXPECT_EQ(first.GetBitmapFolder().GetString(), folder.File("cache") + "/first/bitmaps");
}

TEST_F(XVGServiceSetTest, AFileThatCannotBeReadFailsEveryModelOnce) {
    const std::string bad = folder.WriteFile("not-a-swf.swf", "XYZ this is no SWF file");
    XVGServiceSet services(renderer, CanvasRenderer::Get());
    log::LogCapture capture;
    XVGModelImpl& first = MakeModel("first", bad);
    first.Load();
    ASSERT_TRUE(jobs.Settle());
    EXPECT_TRUE(first.HasFailed());
    // A model that asks later fails at once, without a second load or a second line.
    XVGModelImpl& second = MakeModel("second", bad);
    second.Load();
    EXPECT_TRUE(second.HasFailed());
    ASSERT_TRUE(jobs.Settle());
    const std::string line = "XVGLoader::LoadAsync: Error 3 while trying to load SWF '" + bad + "'";
    const std::vector<std::string> messages = capture.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), line), 1);
    EXPECT_EQ(services.GetLoader().GetListenerCount(), 0u);
}

TEST_F(XVGServiceSetTest, AModelOutlivesTheServicesThatWereLoadingIt) {
    const std::string bad = folder.WriteFile("not-a-swf.swf", "XYZ this is no SWF file");
    XVGModelImpl* model = nullptr;
    {
        XVGServiceSet services(renderer, CanvasRenderer::Get());
        model = &MakeModel("first", bad);
        model->Load();
        EXPECT_TRUE(model->IsLoading());
    }
    // The services went with the load under way: the model lets go of them and nothing reaches it.
    EXPECT_FALSE(model->IsLoading());
    ASSERT_TRUE(jobs.Settle());
    EXPECT_FALSE(model->HasFailed());
    // A later load asks the services there are then.
    XVGServiceSet services(renderer, CanvasRenderer::Get());
    model->Load();
    ASSERT_TRUE(jobs.Settle());
    EXPECT_TRUE(model->HasFailed());
    // A model that goes after its loader went must not reach it either.
    XVGModelImpl* orphan = nullptr;
    {
        XVGServiceSet shortLived(renderer, CanvasRenderer::Get());
        orphan = &MakeModel("orphan", bad + ".other");
        orphan->Load();
    }
    EXPECT_FALSE(orphan->IsLoading());
    models.clear();
    EXPECT_EQ(services.GetLoader().GetListenerCount(), 0u);
}

TEST_F(XVGServiceSetTest, AListenerMayAskAgainOrCancelFromInsideItsOwnAnswer) {
    const std::string swf = CaseFile("simple_shapes_masks");
    TALVO_REQUIRE_OUTSIDE_DATA(swf);
    XVGLoaderService service(renderer);
    const Path source(Root::None, swf);
    const Path bitmaps(Root::None, folder.File("bitmaps"));
    // Asking again while being answered must not free the function that is running.
    XVGLoadListener again;
    int32_t againCalls = 0;
    again.onLoaded = [&](std::shared_ptr<const xvg::FrameDef> frame, TBounds2D<float>) {
        EXPECT_NE(frame, nullptr);
        if (++againCalls == 1) service.Load(source, bitmaps, again);
    };
    XVGLoadListener cancels;
    int32_t cancelsCalls = 0;
    cancels.onLoaded = [&](std::shared_ptr<const xvg::FrameDef>, TBounds2D<float>) {
        ++cancelsCalls;
        service.Cancel(cancels);
    };
    service.Load(source, bitmaps, again);
    service.Load(source, bitmaps, cancels);
    ASSERT_TRUE(jobs.Settle());
    EXPECT_EQ(againCalls, 2);
    EXPECT_EQ(cancelsCalls, 1);
    EXPECT_EQ(service.GetListenerCount(), 0u);
}

TEST_F(XVGServiceSetTest, ContentLoadedThroughJobsDrawsAsTheImmediateLoadersDoes) {
    // Masks inside sprites, bitmap fills, texts and strokes under scaled sprites.
    for (const char* name : {"simple_shapes_masks", "acid-clip", "acid-bitmap-fill", "acid-text-3",
                             "simple_shapes_strokes_scale"}) {
        SCOPED_TRACE(name);
        const std::string swf = CaseFile(name);
        TALVO_REQUIRE_OUTSIDE_DATA(swf);
        const TBounds2D<float> view(glm::vec2(0.0f), glm::vec2(400.0f, 300.0f));
        std::vector<RGBA> expected;
        {
            ScopedXVGServices testServices;
            expected = Draw(std::string(name) + "-test", swf, view, 200, 150);
        }
        std::vector<RGBA> drawn;
        {
            XVGServiceSet services(renderer, CanvasRenderer::Get());
            // Both draw the content: the program's services would show a picture of it at this size.
            services.GetDrawing().SetImpostorsEnabled(false);
            drawn = Draw(std::string(name) + "-program", swf, view, 200, 150);
        }
        ASSERT_EQ(drawn.size(), expected.size());
        int32_t differing = 0;
        bool anyContent = false;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const int32_t diff = std::max({std::abs(drawn[i].r - expected[i].r), std::abs(drawn[i].g - expected[i].g),
                                           std::abs(drawn[i].b - expected[i].b), std::abs(drawn[i].a - expected[i].a)});
            if (diff > 8) ++differing;
            if (drawn[i].a != 0) anyContent = true;
        }
        EXPECT_TRUE(anyContent);
        // Both load the same file into the same entity builder; allow for rounding along edges only.
        EXPECT_LE(differing, static_cast<int32_t>(drawn.size() / 100)) << differing << " pixels differ";
    }
}

}  // namespace
}  // namespace talvo::render::test
