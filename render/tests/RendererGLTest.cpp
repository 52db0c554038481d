// The renderer on the OpenGL back end, headless: frames drawn through render contexts are read
// back as pixels, also after a simulated device loss.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/log/LogCapture.h"
#include "render/core/testing/HeadlessRenderer.h"

namespace talvo::render {
namespace {

using test::Near;
using test::RGBA;

// Fixture over the headless renderer whose SetUp also checks that initialisation ended with the
// renderer's two banner lines in the Info log.
class RendererGLTest : public test::HeadlessRendererTest {
protected:
    void SetUp() override {
        // The capture must exist before the base SetUp runs, or the init messages it checks would
        // be logged before anything listens.
        log::LogCapture capture;
        HeadlessRendererTest::SetUp();
        // The renderer's own lines come last, after the platform's and the device's.
        std::vector<std::string> lines = capture.Messages(log::LogLevel::Info);
        // This guard keeps the erase below from forming an iterator before begin() when fewer than
        // two lines were logged.
        ASSERT_GE(lines.size(), 2u);
        // Only the last two lines are kept, because the platform and device may log any number of
        // lines before the renderer.
        lines.erase(lines.begin(), lines.end() - 2);
        EXPECT_EQ(lines, (std::vector<std::string>{"======== Renderer init ========", "Renderer initialized."}));
    }

    // Four opaque quadrants: red, green / blue, white.
    void DrawQuadrants(RenderContext& context, float half) {
        // With half = 1 on a 2 x 2 context, each quadrant is one pixel: index 0 red, 1 green, 2
        // blue, 3 white in row-major order.
        context.FillRectOpaque(0, 0, half, half, Color(1, 0, 0));
        context.FillRectOpaque(half, 0, half, half, Color(0, 1, 0));
        context.FillRectOpaque(0, half, half, half, Color(0, 0, 1));
        context.FillRectOpaque(half, half, half, half, Color(1, 1, 1));
    }
};

TEST_F(RendererGLTest, RectanglesLandWhereTheContentScaleSays) {
    RenderContext* context = renderer.CreateRenderContextNamed("rects", Size2i(8, 8), 0);
    ASSERT_NE(context, nullptr);
    renderer.BeginFrame();
    context->Clear();
    // Scale 2 doubles every coordinate, so a rectangle 2 wide and 4 high covers 4 x 8 pixels.
    context->SetScale(2.0f);
    context->FillRectOpaque(0, 0, 2, 4, Color(1, 0, 0));                     // pixels 0..3 across
    // The green at half alpha is stored as colour times alpha, 0.5 green with alpha 0.5, because
    // the cleared pixels beneath are transparent.
    context->FillRect(2, 0, 2, 4, RectFill{0, Color(0, 1, 0, 0.5f)});        // premultiplied over clear
    renderer.EndFrame();
    const std::vector<RGBA> pixels = Read(*context);
    EXPECT_TRUE(Near(pixels[0], 1, 0, 0, 1));
    // Index x + y * 8 gives column 3 of row 7, the last pixel of the red block; indices 4 and 7 +
    // 7 * 8 are the first and last pixels of the half-green block.
    EXPECT_TRUE(Near(pixels[3 + 7 * 8], 1, 0, 0, 1));
    EXPECT_TRUE(Near(pixels[4], 0, 0.5f, 0, 0.5f));
    EXPECT_TRUE(Near(pixels[7 + 7 * 8], 0, 0.5f, 0, 0.5f));
}

// Each target draws the same 2 x 2 quadrant image through a different call, and each result is
// compared pixel for pixel with the source.
TEST_F(RendererGLTest, ContextsDrawEachOtherAsImages) {
    RenderContext* source = renderer.CreateRenderContextNamed("source", Size2i(2, 2), 0);
    RenderContext* turned = renderer.CreateRenderContextNamed("turned", Size2i(2, 2), 0);
    RenderContext* plain = renderer.CreateRenderContextNamed("plain", Size2i(2, 2), 0);
    RenderContext* rounded = renderer.CreateRenderContextNamed("rounded", Size2i(2, 2), 0);
    RenderContext* full = renderer.CreateRenderContextNamed("full", Size2i(2, 2), 0);
    ASSERT_TRUE(source && turned && plain && rounded && full);

    // The source is drawn in one frame and shown in the next (passes run in list order).
    renderer.BeginFrame();
    DrawQuadrants(*source, 1);
    renderer.EndFrame();
    renderer.BeginFrame();
    // Half orientation turns the image by half a turn, so pixel i of the result holds source pixel
    // 3 - i.
    turned->DrawImage(*source, 0, 0, 2, 2, Cxform(), UVRect{}, ImageOrientation::Half);
    plain->DrawImage(*source, 0, 0, 2, 2, Cxform());
    // Even with a corner radius of 0.5, the test expects the 2 x 2 result to equal the source
    // exactly.
    rounded->DrawRoundRectImage(*source, 0, 0, 2, 2, 0.5f, Cxform());
    full->DrawFullscreenImage(*source);
    renderer.EndFrame();

    // The source is read after the second frame so it can be compared with what the other contexts
    // sampled from it.
    const std::vector<RGBA> expected = Read(*source);
    EXPECT_TRUE(Near(expected[0], 1, 0, 0, 1));
    EXPECT_TRUE(Near(expected[3], 1, 1, 1, 1));
    EXPECT_EQ(Read(*plain), expected);
    EXPECT_EQ(Read(*rounded), expected);
    EXPECT_EQ(Read(*full), expected);
    const std::vector<RGBA> half = Read(*turned);
    EXPECT_EQ(half, (std::vector<RGBA>{expected[3], expected[2], expected[1], expected[0]}));
}

TEST_F(RendererGLTest, DebugLinesBlendTheirStraightColour) {
    RenderContext* context = renderer.CreateRenderContextNamed("lines", Size2i(8, 8), 0);
    ASSERT_NE(context, nullptr);
    renderer.BeginFrame();
    context->FillRectOpaque(0, 0, 8, 8, Color(0, 0, 1));
    // The line lies along y = 2.5, the centre of pixel row 2, so only that row is covered; the
    // colour is straight red at half alpha, blended over opaque blue.
    context->AddDebugLine({0, 2.5f}, {8, 2.5f}, Color(1, 0, 0, 0.5f));
    context->FlushDebugLines();
    renderer.EndFrame();
    const std::vector<RGBA> pixels = Read(*context);
    // Source alpha weights colour and alpha alike: 0.5 x 0.5 + 1 x 0.5 of alpha remains.
    EXPECT_TRUE(Near(pixels[3 + 2 * 8], 0.5f, 0, 0.5f, 0.75f));
    // Row 4 lies outside the line and keeps the blue fill.
    EXPECT_TRUE(Near(pixels[3 + 4 * 8], 0, 0, 1, 1));
}

TEST_F(RendererGLTest, ASimulatedDeviceLossIsSurvived) {
    RenderContext* first = renderer.CreateRenderContextNamed("first", Size2i(4, 4), 0);
    RenderContext* second = renderer.CreateRenderContextNamed("second", Size2i(4, 4), 1);
    ASSERT_TRUE(first && second);
    renderer.BeginFrame();
    first->FillRectOpaque(0, 0, 4, 4, Color(1, 0, 0));
    renderer.EndFrame();
    // The frame count is saved so the check after the reset can show it did not move.
    const int32_t frame = renderer.GetFrameNumber();

    // What the engine does every frame before drawing.
    platform::GLDevice::Get().SimulateDeviceLoss();
    ASSERT_FALSE(renderer.IsDeviceValid());
    // The GPU manager makes a new device first; ResetDevice then rebuilds the renderer's objects
    // on it.
    ASSERT_TRUE(platform::GetGPUManager().RecreateDevice());
    renderer.ResetDevice();
    ASSERT_TRUE(renderer.IsDeviceValid());
    EXPECT_EQ(renderer.GetFrameNumber(), frame);
    ASSERT_EQ(renderer.GetRenderContexts().size(), 2u);
    // The same context objects survive the reset, in their original list order.
    EXPECT_EQ(renderer.GetRenderContexts()[0].get(), first);
    EXPECT_EQ(renderer.GetRenderContexts()[1].get(), second);

    renderer.BeginFrame();
    first->FillRectOpaque(0, 0, 2, 4, Color(0, 0, 1));
    first->FillRectOpaque(2, 0, 2, 4, Color(0, 1, 0));
    second->DrawImage(*first, 0, 0, 4, 4, Cxform());  // first's pass runs before, in list order
    renderer.EndFrame();
    const std::vector<RGBA> pixels = Read(*first);
    // Pixel 0 lies in the blue left half and pixel 15 (column 3, row 3) in the green right half,
    // which shows that drawing after the reset reaches the rebuilt targets.
    EXPECT_TRUE(Near(pixels[0], 0, 0, 1, 1));
    EXPECT_TRUE(Near(pixels[15], 0, 1, 0, 1));
}

}  // namespace
}  // namespace talvo::render
