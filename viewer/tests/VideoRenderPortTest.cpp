// The render port of on-canvas videos on the headless renderer: its image and model come with the
// first format, later formats resize the same image, and frames that would be read past the image's
// end, or of a kind the port does not take, leave it alone. A frame drawn much smaller than it is
// shows the average of the pixels under each drawn pixel, not a sparse pick of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "render/core/VideoRenderPort.h"
#include "render/core/testing/HeadlessRenderer.h"
#include "render/models/ImageModel.h"
#include "render/models/VideoImage.h"

namespace talvo::render {
namespace {

class VideoRenderPortTest : public test::HeadlessRendererTest {};

MediaFormat Format(int32_t layout, int32_t kind, int32_t width, int32_t height) {
    return MediaFormat{.colourLayout = layout, .frameKind = kind, .width = width, .height = height};
}

TEST_F(VideoRenderPortTest, TheFirstFormatMakesTheImageAndLaterOnesResizeIt) {
    VideoRenderPort port("clip.mp4_port");
    EXPECT_EQ(port.GetImageModel(), nullptr);
    port.OnFrame(MediaFrame{});  // before any format: nothing to copy into
    EXPECT_EQ(port.GetAudioSink(0), nullptr);

    port.SetFormat(Format(1, MediaFormat::kFramePixels, 4, 2));
    ImageModel* model = port.GetImageModel();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(port.GetImage()->GetTexture(), nullptr);
    EXPECT_EQ(port.GetImage()->GetTexture()->GetFormat(), TextureFormat::RGBA8);
    EXPECT_EQ(port.GetImage()->GetSize(), Size2i(4, 2));
    EXPECT_TRUE(port.GetFormat().isSet);

    const std::vector<uint8_t> pixels(4 * 2 * 4, 200);
    port.OnFrame(MediaFrame{.data = pixels.data(), .byteLength = static_cast<int32_t>(pixels.size())});
    const std::vector<uint8_t> shortFrame(8, 0);
    port.OnFrame(MediaFrame{.data = shortFrame.data(), .byteLength = 8});  // nothing read past its end
    EXPECT_EQ(port.GetDroppedFrames(), 1);

    port.SetFormat(Format(2, MediaFormat::kFramePixels, 8, 6));
    EXPECT_EQ(port.GetImageModel(), model) << "the model stays";
    EXPECT_EQ(port.GetImage()->GetTexture()->GetFormat(), TextureFormat::BGRA8);
    EXPECT_EQ(port.GetImage()->GetSize(), Size2i(8, 6));

    port.SetFormat(Format(1, 3, 8, 6));
    port.OnFrame(MediaFrame{.data = pixels.data(), .byteLength = static_cast<int32_t>(pixels.size())});
    EXPECT_EQ(port.GetFormat().format.frameKind, 3);
}

// A 1080p frame of noise drawn at an eighth of its size: each drawn pixel is the mean of the 8 x 8
// block under it. Sampling the full-size frame alone (nearest or bilinear) picks one to four of the
// 64 pixels, off the mean by tens of levels, and a playing video shimmers with it.
TEST_F(VideoRenderPortTest, AFrameDrawnSmallShowsTheMeanOfThePixelsUnderEachDrawnPixel) {
    constexpr int32_t kWidth = 1920;
    constexpr int32_t kHeight = 1080;
    constexpr int32_t kShrink = 8;
    constexpr int32_t kDrawnWidth = kWidth / kShrink;
    constexpr int32_t kDrawnHeight = kHeight / kShrink;
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    std::mt19937 random(76);
    std::uniform_int_distribution<int> level(0, 255);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(level(random));

    VideoRenderPort port("big.mp4_port");
    port.SetFormat(Format(1, MediaFormat::kFramePixels, kWidth, kHeight));
    ASSERT_NE(port.GetImage()->GetTexture(), nullptr);
    port.OnFrame(MediaFrame{.data = pixels.data(), .byteLength = static_cast<int32_t>(pixels.size())});
    EXPECT_EQ(port.GetDroppedFrames(), 0);

    RenderContext* context = renderer.CreateRenderContextNamed("small", Size2i(kDrawnWidth, kDrawnHeight), 0);
    ASSERT_NE(context, nullptr);
    renderer.BeginFrame();
    context->Clear();
    context->DrawImage(*port.GetImage(), 0, 0, kDrawnWidth, kDrawnHeight, Cxform());
    renderer.EndFrame();
    const std::vector<test::RGBA> drawn = Read(*context);

    int32_t worst = 0;
    int32_t off = 0;
    for (int32_t y = 0; y < kDrawnHeight; ++y) {
        for (int32_t x = 0; x < kDrawnWidth; ++x) {
            int32_t sum[3] = {0, 0, 0};
            for (int32_t by = 0; by < kShrink; ++by) {
                for (int32_t bx = 0; bx < kShrink; ++bx) {
                    const uint8_t* p =
                        &pixels[(static_cast<size_t>(y * kShrink + by) * kWidth + static_cast<size_t>(x * kShrink + bx)) * 4];
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                }
            }
            const test::RGBA got = At(drawn, kDrawnWidth, x, y);
            const int32_t channels[3] = {got.r, got.g, got.b};
            for (int c = 0; c < 3; ++c) {
                const int32_t difference = std::abs(channels[c] - sum[c] / (kShrink * kShrink));
                worst = std::max(worst, difference);
                if (difference > 3) ++off;
            }
        }
    }
    EXPECT_LE(worst, 4) << off << " channel values off by more than 3";
    renderer.DestroyRenderContext(context);
}

}  // namespace
}  // namespace talvo::render
