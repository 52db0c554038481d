// Blur parameters and the helper contexts of the blur chains.

#include "render/canvas/testing/CanvasFixture.h"

#include "render/canvas/BlurPasses.h"
#include "render/core/BoxFilter.h"

namespace talvo::render::test {
namespace {

TEST(BoxBlurParametersTest, ApproximateTheGaussianAndHalveWideBoxes) {
    struct Case {
        double sigma;
        BoxBlurParameters expected;
    };
    const Case cases[] = {
        {2.0, {.smallWidth = 3, .largeWidth = 5, .smallPasses = 2, .downscale = 1}},
        // Boxes of 39 are too wide: sigma 10 on a picture of half the size.
        {20.0, {.smallWidth = 19, .largeWidth = 21, .smallPasses = 2, .downscale = 2}},
        {100.0, {.smallWidth = 11, .largeWidth = 13, .smallPasses = 1, .downscale = 16}},
    };
    for (const Case& c : cases) {
        // Three box passes stand for each Gaussian.
        const BoxBlurParameters p = ComputeBoxBlurParameters(c.sigma, 3);
        EXPECT_EQ(p.smallWidth, c.expected.smallWidth) << c.sigma;
        EXPECT_EQ(p.largeWidth, c.expected.largeWidth) << c.sigma;
        EXPECT_EQ(p.smallPasses, c.expected.smallPasses) << c.sigma;
        EXPECT_EQ(p.downscale, c.expected.downscale) << c.sigma;
    }
}

TEST(BoxFilterBlockTest, QuarterScaleAveragesTwoByTwoSamples) {
    // The 512 x 512 source is cut to a quarter, so each output texel covers 4 x 4 texels.
    const BoxFilterBlock block = BuildBoxFilterBlock(Size2i(512, 512), 0.25f, 0.25f, Cxform(0.5f));
    EXPECT_EQ(block.sampleCount[0], 2);
    EXPECT_EQ(block.sampleCount[1], 2);
    // The first sample sits one texel before the centre, and samples are two texels apart. With
    // bilinear filtering, two samples per axis average 4 texels, each sample weighing 1 / (2 x 2).
    EXPECT_FLOAT_EQ(block.startOffset[0], -1.0f / 512);
    EXPECT_FLOAT_EQ(block.sampleDist[1], 2.0f / 512);
    EXPECT_FLOAT_EQ(block.sampleWeight, 0.25f);
    // The colour transform passes through with its alpha scale of 0.5.
    EXPECT_FLOAT_EQ(block.cxform.scale[3], 0.5f);
}

using BlurPassesTest = CanvasTest;

TEST_F(BlurPassesTest, GrowingTheViewportGrowsBothBlurHelpers) {
    BlurPasses blur;
    blur.EnsureBlurContexts(Size2i(64, 64));
    ASSERT_NE(blur.GetBlurHelper(), nullptr);
    ASSERT_NE(blur.GetBlurAuxHelper(), nullptr);
    // Asking for a smaller size keeps the larger contexts, so the size stays 64 x 64.
    blur.EnsureBlurContexts(Size2i(32, 32));
    EXPECT_EQ(blur.GetBlurHelper()->GetSize(), Size2i(64, 64));
    blur.EnsureBlurContexts(Size2i(128, 128));
    EXPECT_EQ(blur.GetBlurHelper()->GetSize(), Size2i(128, 128));
    EXPECT_EQ(blur.GetBlurAuxHelper()->GetSize(), Size2i(128, 128));
}

TEST_F(BlurPassesTest, BoxBlurChainSpreadsAPointAndEndsInTheRightContext) {
    BlurPasses blur;
    blur.EnsureBlurContexts(Size2i(16, 16));
    RenderContext* a = blur.GetBlurHelper();
    RenderContext* b = blur.GetBlurAuxHelper();
    ASSERT_TRUE(a && b);
    renderer.BeginFrame();
    a->Clear();
    // An opaque 2 x 2 white square in the middle of the 16 x 16 context, the only coverage before
    // the blur.
    a->FillRectOpaque(7, 7, 2, 2, Color(1, 1, 1));
    a->Submit();
    const BoxBlurParameters p = ComputeBoxBlurParameters(1.0, 3);
    RenderContext* result = blur.BoxBlurChain(*a, *b, Rect2i(0, 0, 16, 16), p, 3);
    renderer.EndFrame();
    // Six passes in all: the picture comes back to where it started.
    EXPECT_EQ(result, a);
    const std::vector<RGBA> pixels = Read(*result);
    // The blur spreads coverage (alpha) only.
    const RGBA centre = At(pixels, 16, 7, 7);
    const RGBA beside = At(pixels, 16, 6, 7);
    // Spreading takes coverage from the centre, so it is no longer fully opaque but still more
    // than its neighbour.
    EXPECT_LT(centre.a, 255);
    EXPECT_GT(centre.a, beside.a);
    EXPECT_GT(beside.a, 0);
    // A corner nine texels from the square stays fully clear after these small boxes.
    EXPECT_EQ(At(pixels, 16, 0, 0).a, 0);
}

TEST_F(BlurPassesTest, MaskedImageWithoutMaskTextureRecordsNothingAndMakesNoHelper) {
    BlurPasses blur;
    RenderContext* context = renderer.CreateRenderContextNamed("target", Size2i(8, 8), 0);
    RenderContext* image = renderer.CreateRenderContextNamed("image", Size2i(8, 8), 0);
    ASSERT_TRUE(context && image);
    struct NoTexture : IRenderImage {
        TextureObject* GetTexture() override { return nullptr; }
        Size2i GetSize() const override { return Size2i(8, 8); }
    } mask;
    // The mask has no texture, so nothing is drawn.
    blur.DrawMaskedImage(*context, *image, mask, 0, 0, 8, 8);
    // No mask helper context is created, and no pass is recorded on the target.
    EXPECT_EQ(blur.GetMaskHelper(), nullptr);
    EXPECT_EQ(context->GetRenderPass()->GetSize(), 0u);
}

}  // namespace
}  // namespace talvo::render::test
