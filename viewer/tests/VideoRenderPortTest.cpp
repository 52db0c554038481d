// The render port of on-canvas videos on the headless renderer: its image and model come with the
// first format, later formats resize the same image, and frames that would be read past the image's
// end, or of a kind the port does not take, leave it alone.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace talvo::render
