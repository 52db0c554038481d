// The program's back-end modules are found beside it (here, beside the tests) the first time they
// are needed; a missing module or entry is reported as none, so the caller's "not available" path runs.

#include <gtest/gtest.h>

#include <memory>

#include "engine/media/VideoPlayback.h"
#include "host/app/BackEndModule.h"

namespace talvo::host {
namespace {

TEST(BackEndModuleTest, MissingModuleOrEntryIsNone) {
    EXPECT_EQ(FindBackEndEntry("talvo-no-such-back-end.so", kMakeVideoPlaybackEntry), nullptr);
    // Asked again, it stays none (and is not loaded again).
    EXPECT_EQ(FindBackEndEntry("talvo-no-such-back-end.so", kMakeVideoPlaybackEntry), nullptr);
    EXPECT_EQ(FindBackEndEntry(kVideoModule, "talvo_no_such_entry"), nullptr);
}

TEST(BackEndModuleTest, VideoModuleMakesAUsableService) {
    auto make = reinterpret_cast<MakeVideoPlaybackFunction>(FindBackEndEntry(kVideoModule, kMakeVideoPlaybackEntry));
    ASSERT_NE(make, nullptr);
    std::unique_ptr<IVideoPlayback> playback(make());
    ASSERT_NE(playback, nullptr);
    IVideoPlayer* player = playback->CreatePlayer();
    EXPECT_NE(player, nullptr) << "FFmpeg did not start in the module";
    playback->DestroyPlayer(player);
}

}  // namespace
}  // namespace talvo::host
