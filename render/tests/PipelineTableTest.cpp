/*
 * Checks the fixed tables and objects the backend builds on: the per-type vertex layouts, the
 * pipeline table created against a RecordingBackend, and texture objects. The backend can be told
 * to fail creation of a named pipeline. This shows that CreatePipelines stops at that failure,
 * keeps what it already made, and can be run again. Unknown enum values are passed in through
 * casts, so each case can check its fallback to an empty or default result and the error it logs.
 */
#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "render/backend/PipelineTable.h"
#include "render/recording/RecordingBackend.h"
#include "render/backend/VertexLayouts.h"

namespace talvo::render {
namespace {

TEST(VertexLayoutTest, AttributesArePackedInOrder) {
    struct Case {
        int32_t type;
        int32_t stride;
        std::vector<int32_t> offsets;
    };
    // Each case gives a stride and attribute offsets. With attributes packed in order, the stride
    // is the last offset plus the last attribute's size; for example, {0, 8, 16} with stride 20
    // ends in a 4-byte attribute.
    const Case cases[] = {
        {0, 8, {0}},     {1, 16, {0, 12}},         {2, 16, {0, 12}},    {3, 16, {0, 8}},
        {4, 20, {0, 8, 16}}, {5, 28, {0, 8, 16, 24}}, {6, 16, {0, 8, 12}},
    };
    for (const Case& c : cases) {
        const VertexLayout layout = GetVertexAttribs(static_cast<VertexType>(c.type));
        EXPECT_EQ(layout.GetStride(), c.stride) << c.type;
        EXPECT_EQ(GetVertexStride(static_cast<VertexType>(c.type)), c.stride) << c.type;
        ASSERT_EQ(layout.attributeCount, static_cast<int32_t>(c.offsets.size())) << c.type;
        for (int32_t i = 0; i < layout.attributeCount; ++i) {
            EXPECT_EQ(layout.GetAttributeOffset(i), c.offsets[i]) << c.type << " attribute " << i;
        }
    }
    EXPECT_STREQ(GetVertexAttribs(VertexType::Position3Color).attributes[1].name, "a_color");
    EXPECT_EQ(GetVertexAttribs(VertexType::Position3Color).attributes[1].type, VertexAttributeType::UByte4Norm);
    EXPECT_STREQ(GetVertexAttribs(VertexType::Stroke).attributes[3].name, "a_stroke_length");
}

TEST(VertexLayoutTest, UnknownTypeHasNoAttributes) {
    log::LogCapture capture;
    // The values 7 and -1 lie outside the cases above and yield an empty layout and a zero stride;
    // only the lookup of 7 is expected to log.
    EXPECT_EQ(GetVertexAttribs(static_cast<VertexType>(7)).attributeCount, 0);
    EXPECT_EQ(GetVertexStride(static_cast<VertexType>(-1)), 0);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"GetVertexAttribs: Unimplemented vertex type 7"});
}

TEST(PipelineTableTest, FailedPipelineStopsCreationAndKeepsTheEarlierOnes) {
    RecordingBackend backend;
    // Makes creation of the pipeline with this name fail, so CreatePipelines returns false.
    backend.FailPipelineCreation("Ramp gradient");
    RenderPipelineManager pipelines;
    log::LogCapture capture;
    EXPECT_FALSE(pipelines.CreatePipelines(backend));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"GetVertexAttribs: Error creating render pipeline: Ramp gradient "});
    // Pipelines 0 to 4 were made before the failing one and survive; every later slot stays null.
    for (int32_t i = 0; i < kPipelineCount; ++i) {
        EXPECT_EQ(pipelines.GetPipeline(static_cast<PipelineIndex>(i)) != nullptr, i < 5) << i;
    }

    backend.FailPipelineCreation("");
    // Creating again after the failure fills the whole table.
    EXPECT_TRUE(pipelines.CreatePipelines(backend));
    const RenderPipelineState* stroke = pipelines.GetPipeline(PipelineIndex::NonScalingStroke);
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->GetVertexStride(), 28);
    EXPECT_EQ(static_cast<int32_t>(stroke->GetDesc().vertexShader), 10);
    EXPECT_EQ(static_cast<int32_t>(stroke->GetDesc().pixelShader), 9);
    // An index one past the table yields null.
    EXPECT_EQ(pipelines.GetPipeline(static_cast<PipelineIndex>(kPipelineCount)), nullptr);
    // After release, every entry (here Texture2D) reads as null.
    pipelines.ReleasePipelines();
    EXPECT_EQ(pipelines.GetPipeline(PipelineIndex::Texture2D), nullptr);
}

TEST(PipelineTableTest, RuntimeShadersAreRefused) {
    std::string error;
    // Run-time shader source is refused, and the reason is written to the error string.
    EXPECT_FALSE(RenderPipelineManager::SetPipelineShaders(0, "", "", &error));
    EXPECT_EQ(error, "RenderPipelineManager::SetPipelineShaders: runtime shader compilation is not supported");
}

TEST(TextureObjectTest, ByteSizesAndUnknownCodes) {
    RecordingBackend backend;
    // RGBA8 at 256 x 256 takes 4 bytes a texel, which is 262144. With the last argument true, the
    // expected 349525 is 262144 × 4 / 3 rounded down. RG8 at 10 x 10 takes 2 bytes a texel, which
    // is 200.
    EXPECT_EQ(backend.CreateTexture(256, 256, TextureFormat::RGBA8, TextureFilter::Linear, nullptr, false)->GetByteSize(),
              262144);
    EXPECT_EQ(backend.CreateTexture(256, 256, TextureFormat::RGBA8, TextureFilter::Linear, nullptr, true)->GetByteSize(),
              349525);
    EXPECT_EQ(backend.CreateTexture(10, 10, TextureFormat::RG8, TextureFilter::Linear, nullptr, false)->GetByteSize(), 200);

    log::LogCapture capture;
    // An unknown format leaves no native texture and a zero size, and an unknown filter falls back
    // to Nearest. Each logs its own error, the filter error first.
    auto unknown = backend.CreateTexture(4, 4, static_cast<TextureFormat>(5), static_cast<TextureFilter>(2), nullptr, false);
    EXPECT_EQ(unknown->GetNativeTexture(), 0u);
    EXPECT_EQ(unknown->GetByteSize(), 0);
    EXPECT_EQ(unknown->GetFilter(), TextureFilter::Nearest);
    auto texture = backend.CreateTexture(4, 4, TextureFormat::R8, TextureFilter::Linear, nullptr, false);
    // An unknown wrap mode logs an error and leaves the texture without a sampler.
    texture->SetWrapMode(static_cast<TextureWrap>(3));
    EXPECT_FALSE(static_cast<RecordingTexture&>(*texture).HasSampler());
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"TextureObject: Unknown filter 2", "TextureObject: Unknown format 5",
                                        "TextureObject: Unknown texture wrap mode 3"}));
}

TEST(TextureObjectTest, RegionsOutsideTheTextureAreRefused) {
    RecordingBackend backend;
    auto texture = backend.CreateTexture(4, 2, TextureFormat::R8, TextureFilter::Nearest, nullptr, false);
    const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    // Writes a 3 x 2 region at x 1 into the 4 x 2 R8 texture. Row 0 takes 1, 2, 3 in bytes 1 to 3,
    // row 1 takes 4, 5, 6 in bytes 5 to 7, and column 0 stays zero.
    texture->UpdateRegion(1, 0, 3, 2, pixels);
    EXPECT_EQ(static_cast<RecordingTexture&>(*texture).GetPixels(), (std::vector<uint8_t>{0, 1, 2, 3, 0, 4, 5, 6}));
    log::LogCapture capture;
    // This region would reach x 5 and y 3, past the 4 x 2 texture, so it is refused with an error
    // and the update count stays at 1.
    texture->UpdateRegion(2, 1, 3, 2, pixels);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"TextureObject::UpdateRegion: region Rect2i(2, 1, 3, 2) outside the texture of 4 x 2"});
    EXPECT_EQ(static_cast<RecordingTexture&>(*texture).GetUpdateCount(), 1);
}

}  // namespace
}  // namespace talvo::render
