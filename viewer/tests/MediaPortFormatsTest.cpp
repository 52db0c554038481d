// The format record of media ports: a new port is audio with zeros, a video format replaces the
// record whole (the words nothing reads included), and an audio format turns it back.

#include <gtest/gtest.h>

#include <array>

#include "viewer/views/MediaPortFormats.h"

namespace talvo::viewer {
namespace {

class TestPort final : public VideoPort {};

TEST(MediaPortFormatsTest, FormatFollowsTheLastSetterWhole) {
    TestPort port;
    const IMediaPort& asPort = port;
    EXPECT_EQ(asPort.GetFormat().kind, MediaKind::Audio);
    const AudioFormat& zero = asPort.GetAudioFormat();
    EXPECT_EQ((std::array{zero.field0, zero.field1, zero.field2, zero.field3, zero.field4, zero.field5}),
              (std::array{0, 0, 0, 0, 0, 0}));

    port.SetFormat(VideoFormat{.layout = 2, .frameKind = 1, .textureType = 0, .size = {640, 360}, .extra0 = 7, .extra1 = 9});
    port.SetFormat(VideoFormat{.layout = 1, .frameKind = 0, .textureType = 3, .size = {320, 240}, .extra0 = 0, .extra1 = 1});
    EXPECT_EQ(asPort.GetFormat().kind, MediaKind::Video);
    EXPECT_EQ(&asPort.GetFormat(), &port.GetFormatRecord());
    const VideoFormat& v = asPort.GetVideoFormat();
    EXPECT_EQ((std::array{v.layout, v.frameKind, v.textureType, v.size.width, v.size.height, v.extra0, v.extra1}),
              (std::array{1, 0, 3, 320, 240, 0, 1}));

    port.SetFormat(AudioFormat{1, 2, 3, 4, 5, 6});
    EXPECT_EQ(asPort.GetFormat().kind, MediaKind::Audio);
    const AudioFormat& a = asPort.GetAudioFormat();
    EXPECT_EQ((std::array{a.field0, a.field1, a.field2, a.field3, a.field4, a.field5}), (std::array{1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace talvo::viewer
