// Art of many small squares, each its own colour, through the whole road (the XVG loader's job, the
// merger, the XVG model and entities, the canvas): the shapes' quads are drawn together, built on
// the CPU from the copy their buffers keep, and no frame asks the driver for buffer bytes: not while
// loading, not at rest, not in the first frame that moves after the meshes were given back under a
// resting picture, not while moving.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "render/gl/RenderBackendGL.h"
#include "render/gl/testing/BufferReadBackCounter.h"
#include "render/scene/SceneImpl.h"
#include "render/tests/vector/VectorRoadFixture.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"
#include "vector/testing/SwfBuilder.h"

namespace talvo::render::test {
namespace {

using xvg::test::BitWriter;
using xvg::test::MakeSwf;
using xvg::test::MakeTag;
using xvg::test::SquareShape;

constexpr int32_t kColumns = 20;
constexpr int32_t kRows = 20;

std::vector<uint8_t> ManySquares() {
    std::vector<uint8_t> tags;
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        const auto id = static_cast<uint16_t>(i + 1);
        const auto rgb = static_cast<uint32_t>(i * 37 % 256 << 16 | i * 11 % 256 << 8 | i * 5 % 256);
        const std::vector<uint8_t> shape = SquareShape(id, 320, 2, rgb);
        tags.insert(tags.end(), shape.begin(), shape.end());
        BitWriter place;
        place.UI8(0x06);  // character id and matrix
        place.UI16(id);   // depth
        place.UI16(id);
        place.Matrix(i % kColumns * 550, i / kColumns * 400);
        const std::vector<uint8_t> tag = MakeTag(26, place.Get());
        tags.insert(tags.end(), tag.begin(), tag.end());
    }
    for (const uint16_t code : {1, 0}) {  // show the frame, end
        const std::vector<uint8_t> tag = MakeTag(code, {});
        tags.insert(tags.end(), tag.begin(), tag.end());
    }
    return MakeSwf(tags, false);
}

class ManySmallShapesTest : public VectorRoadTest {
protected:
    void TearDown() override {
        jobs.Settle();
        if (context != nullptr) renderer.DestroyRenderContext(context);
        context = nullptr;
        VectorRoadTest::TearDown();
    }

    void Load() {
        const std::string file = folder.File("squares.swf");
        const std::vector<uint8_t> bytes = ManySquares();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
        XVGModel* model = CreateXVGModelNamed(GetModelManager(), caches.get(), "squares", Path(Root::None, file),
                                              Path(Root::None, folder.File("cache")));
        models.push_back(GetModelManager().MakeOwned(model));
        XVGEntityImpl* entity = CreateXVGEntity(*scene->GetImpl());
        entity->SetModel(model);
        XVGModelImpl::FromHandle(model)->Load();
        loaded = XVGModelImpl::FromHandle(model);
        context = MakeCanvasContext(320, 240);
    }

    static ViewParams View(float dx) {
        ViewParams view;
        view.camera.SetOrthographic(dx, dx + 550.0f, 400.0f, 0.0f, -1, 1);
        view.viewport = glm::vec4(0, 0, 320, 240);
        return view;
    }

    // One frame; its draw calls.
    int64_t Frame(const ViewParams& view, RenderSceneResult* result = nullptr) {
        auto& backend = static_cast<RenderBackendGL&>(*renderer.GetBackend());
        const int64_t before = backend.GetDrawCallCount();
        renderer.BeginFrame();
        context->Clear();
        const RenderSceneResult r = CanvasRenderer::Get().RenderScene(*context, *scene->GetImpl(), view, false);
        if (result != nullptr) *result = r;
        renderer.EndFrame();
        return backend.GetDrawCallCount() - before;
    }

    // Frames until one is complete (five at least: the loader's job builds the entities after the
    // first); that frame's draw calls.
    int64_t Settle(const ViewParams& view) {
        RenderSceneResult result{.contentPending = true};
        int64_t draws = 0;
        for (int32_t frame = 0; frame < 100 && (frame < 5 || result.contentPending || result.belowDesiredQuality); ++frame) {
            draws = Frame(view, &result);
            (void)jobs.Settle();
        }
        EXPECT_FALSE(result.contentPending || result.belowDesiredQuality) << "still loading after 100 frames";
        return draws;
    }

    RenderContext* context = nullptr;
    XVGModelImpl* loaded = nullptr;
};

TEST_F(ManySmallShapesTest, NoFrameReadsBuffersBackLoadingRestingOrMoving) {
    const int64_t readBacks = GetBufferReadBackCount();
    Load();
    ASSERT_NE(context, nullptr);
    const int64_t settled = Settle(View(0.0f));
    EXPECT_EQ(GetBufferReadBackCount() - readBacks, 0) << "while loading";
    ASSERT_TRUE(loaded->IsLoaded());
    EXPECT_GT(settled, 0);
    // The 400 quads go in a few draws.
    EXPECT_LT(settled, 40);
    // At rest: the picture is made and laid, and the meshes under it are given back.
    for (int32_t frame = 0; frame < 4; ++frame) Frame(View(0.0f));
    EXPECT_EQ(GetBufferReadBackCount() - readBacks, 0) << "at rest";
    // The camera starts to move: the meshes are made again and drawn, then a flight of frames.
    const int64_t moved = Settle(View(8.0f));
    EXPECT_LT(moved, 40);
    for (int32_t frame = 1; frame <= 10; ++frame) EXPECT_LT(Frame(View(8.0f + 4.0f * frame)), 40);
    EXPECT_EQ(GetBufferReadBackCount() - readBacks, 0) << "after the camera moved";
}

}  // namespace
}  // namespace talvo::render::test
