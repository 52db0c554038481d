// The UI model and its drawing on the recording back end: bounds, what reaches the pass, and what
// is left out.

#include "render/models/UIModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/config/EngineConfig.h"
#include "render/recording/RecordingBackend.h"
#include "render/core/Renderer.h"
#include "render/core/UIDrawing.h"

namespace talvo::render {
namespace {

// Only the clip rectangle and texture are set; every other field keeps its default, so
// elementCount is 0 unless a test sets it.
UIDrawCommand Command(int32_t x, int32_t y, int32_t w, int32_t h, IRenderImage* texture = nullptr) {
    UIDrawCommand command;
    command.clipX = x;
    command.clipY = y;
    command.clipWidth = w;
    command.clipHeight = h;
    command.texture = texture;
    return command;
}

TEST(UIModelTest, BoundsFollowTheClipRectanglesUnlessFixed) {
    ModelManager models;
    // A new UI model is loaded at once, and its bounds start empty.
    UIModel* handle = CreateUIModel(models);
    UIModelImpl& model = *handle->GetImpl();
    EXPECT_EQ(model.GetKind(), ModelKind::UI);
    EXPECT_TRUE(model.IsLoaded());
    TBounds2D<float> bounds;
    model.GetBounds(bounds);
    EXPECT_TRUE(bounds.IsEmpty());

    // After Clear, the bounds are the unit square from (0, 0) to (1, 1). The clip rectangle (100,
    // 50, 20, 10) is then merged in, so they reach (120, 60) while (0, 0) stays the lower corner.
    model.Clear();
    model.GetBounds(bounds);
    EXPECT_EQ(bounds, TBounds2D<float>(glm::vec2(0, 0), glm::vec2(1, 1)));
    const UIDrawCommand command = Command(100, 50, 20, 10);
    model.AddDrawCommands(1, &command);
    model.GetBounds(bounds);
    EXPECT_EQ(bounds, TBounds2D<float>(glm::vec2(0, 0), glm::vec2(120, 60)));
    EXPECT_FALSE(handle->IsEmpty());

    const TBounds2D<float> fixed(glm::vec2(-5, -5), glm::vec2(5, 5));
    // Fixed bounds survive Clear and replace whatever the commands cover, while IsEmpty still
    // follows the cleared content.
    handle->SetFixedBounds(fixed);
    handle->Clear();
    EXPECT_TRUE(handle->IsEmpty());
    model.AddDrawCommands(1, &command);
    model.GetBounds(bounds);
    EXPECT_EQ(bounds, fixed);
    // Releasing the only model leaves the manager with none.
    models.ReleaseModel(handle);
    EXPECT_EQ(models.GetModelCount(), 0u);
}

// A picture whose texture can be withheld.
struct TestImage final : IRenderImage {
    // Reports 8 x 8 whatever texture is set; leaving texture null gives a picture with nothing to
    // sample.
    TextureObject* GetTexture() override { return texture; }
    Size2i GetSize() const override { return Size2i(8, 8); }
    TextureObject* texture = nullptr;
};

class UIDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Config is cleared before the renderer starts, so settings left by other tests do not
        // carry over.
        EngineConfig::Get().Clear();
        auto owned = std::make_unique<RecordingBackend>();
        // The renderer takes ownership of the back end; the raw pointer is kept only to read the
        // recorded calls.
        backend = owned.get();
        ASSERT_TRUE(renderer.InitWithBackendObject(std::move(owned), nullptr));
        context = renderer.CreateRenderContextNamed("ui", Size2i(200, 100), 0);
        ASSERT_NE(context, nullptr);
        texture = backend->CreateTexture(8, 8, TextureFormat::RGBA8, TextureFilter::Linear, nullptr, false);
        image.texture = texture.get();
        model = CreateUIModel(GetModelManager());
        // One 10 x 10 quad with UVs from 0 to 1 and all color bits set, drawn as two triangles
        // sharing the 0-2 diagonal.
        const UIVertex vertices[4] = {{0, 0, 0, 0, ~0u}, {10, 0, 1, 0, ~0u}, {10, 10, 1, 1, ~0u}, {0, 10, 0, 1, ~0u}};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        model->GetImpl()->AddVertices(4, vertices);
        model->GetImpl()->AddIndices(6, indices);
        // Everything a test draws lands in this frame.
        renderer.BeginFrame();
    }
    void TearDown() override {
        // The texture was made by the back end the renderer owns, so it is released before
        // Shutdown destroys that back end.
        texture.reset();
        renderer.Shutdown();
    }

    std::vector<RecordedCall> Calls(CallKind kind) {
        std::vector<RecordedCall> out;
        for (const RecordedCall& call : backend->GetCalls()) {
            if (call.kind == kind) out.push_back(call);
        }
        return out;
    }
    void Add(const UIDrawCommand& command) { model->GetImpl()->AddDrawCommands(1, &command); }

    Renderer& renderer = Renderer::Get();
    RecordingBackend* backend = nullptr;
    RenderContext* context = nullptr;
    std::unique_ptr<TextureObject> texture;
    TestImage image;
    UIModel* model = nullptr;
};

TEST_F(UIDrawingTest, EachCommandDrawsItsRangeClippedAndMoved) {
    UIDrawCommand moved = Command(10, 20, 30, 40, &image);
    moved.elementCount = 6;
    // a = 2 and tx = 5 give x' = 2x + 5 before the context scale of 2 is applied.
    moved.a = 2.0;  // x doubled, then 5 units right
    moved.tx = 5.0;
    Add(moved);
    UIDrawCommand missing = Command(0, 0, 1, 1, nullptr);
    missing.elementCount = 3;
    Add(missing);
    // elementCount is left at 0 with firstIndex 6 and baseVertex 4, checking that these offsets
    // pass through even for an empty range.
    UIDrawCommand empty = Command(1, 2, 3, 4, &image);
    empty.firstIndex = 6;
    empty.baseVertex = 4;
    Add(empty);
    context->SetScale(2.0f);
    context->DrawUI(model);
    renderer.EndFrame();

    const std::vector<RecordedCall> draws = Calls(CallKind::Draw);
    ASSERT_EQ(draws.size(), 2u);  // the command without a texture is left out
    EXPECT_TRUE(draws[0].draw.indexed);
    EXPECT_EQ(draws[0].draw.count, 6);
    EXPECT_EQ(draws[0].draw.first, 0);
    EXPECT_EQ(draws[1].draw.count, 0);  // an empty command still draws
    EXPECT_EQ(draws[1].draw.first, 6);
    EXPECT_EQ(draws[1].draw.baseVertex, 4);
    EXPECT_EQ(draws[0].draw.pipeline, GetPipelineTable().GetPipeline(PipelineIndex::Texture2DColor));

    // Viewport over the framebuffer, one scissor per drawn command, the framebuffer's scissor last.
    const std::vector<RecordedCall> viewports = Calls(CallKind::SetViewport);
    ASSERT_FALSE(viewports.empty());
    // Scissors are recorded from the clip rectangles as given, not multiplied by the scale of 2,
    // and the skipped command has none.
    EXPECT_EQ(viewports.back().rect, Rect2i(0, 0, 200, 100));
    const std::vector<RecordedCall> scissors = Calls(CallKind::SetScissor);
    ASSERT_GE(scissors.size(), 3u);
    EXPECT_EQ(scissors[scissors.size() - 3].rect, Rect2i(10, 20, 30, 40));
    EXPECT_EQ(scissors[scissors.size() - 2].rect, Rect2i(1, 2, 3, 4));
    EXPECT_EQ(scissors.back().rect, Rect2i(0, 0, 200, 100));

    // The vertex block: the command's transform, then drawing units (scale 2) to clip space.
    std::vector<RecordedCall> blocks;
    for (const RecordedCall& call : Calls(CallKind::BindUniforms)) {
        if (call.stage == ShaderStage::Vertex) blocks.push_back(call);
    }
    ASSERT_EQ(blocks.size(), 2u);
    float mvp[24];
    ASSERT_GE(blocks[0].uniformBytes.size(), sizeof(mvp));
    std::memcpy(mvp, blocks[0].uniformBytes.data(), sizeof(mvp));
    // A 4 x 4 matrix with its translation in elements 12-14, followed by two texture rows. Element
    // 0 is a 2 x scale 2 x 2 / 200 = 0.04, and element 5 is -2 / 100 x 2 = -0.04, so y points
    // down. Element 12 is tx 5 x 2 x 2 / 200 - 1 = -0.9, and element 13 is +1, so the top edge
    // sits at clip y 1.
    const float expected[24] = {2 * (2 * 2.0f / 200), 0, 0, 0,  0, -2.0f / 100 * 2, 0, 0,  0, 0, -2, 0,
                                5 * 2.0f * 2 / 200 - 1, 1, -1, 1,  1, 0, 0, 0,  0, 1, 0, 0};
    for (int i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(mvp[i], expected[i]) << i;
    // The vertices and indices went through this frame's memory.
    EXPECT_EQ(Calls(CallKind::SetIndexBuffer).size(), 1u);
    EXPECT_FALSE(Calls(CallKind::SetIndexBuffer)[0].flag);  // 16-bit indices
}

TEST_F(UIDrawingTest, NothingIsRecordedWithoutCommandsOrFrameMemory) {
    context->DrawUI(model);  // vertices but no command
    // A model with vertices but no draw command records nothing in the pass.
    EXPECT_EQ(context->GetRenderPass()->GetSize(), 0u);

    UIDrawCommand command = Command(0, 0, 10, 10, &image);
    command.elementCount = 6;
    Add(command);
    const uint8_t byte = 0;
    // Takes one byte at a time until the frame's vertex memory is used up, so the next draw cannot
    // copy its vertices.
    while (GetBufferManager().FrameAlloc(BufferKind::Vertex, &byte, 1) != nullptr) {
    }
    const float identity[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Called directly with an identity matrix and a color transform of scale 1 and offset 0. The
    // only reason left to skip the draw is the full frame memory.
    DrawUIModel(*context->GetRenderPass(), *model, matrix, PremultipliedAlphaState, identity, true);
    EXPECT_EQ(context->GetRenderPass()->GetSize(), 0u);
}

}  // namespace
}  // namespace talvo::render
