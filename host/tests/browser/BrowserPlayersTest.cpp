#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakePageHost.h"
#include "host/browser/BrowserMediaPlayerFactory.h"
#include "host/browser/PageScript.h"

namespace talvo::host {
namespace {

using test::FakePage;
using test::FakePageHost;

class BrowserPlayersTest : public ::testing::Test {
protected:
    void MakeFactory(bool music, bool voiceOver) {
        factory_ = std::make_unique<BrowserMediaPlayerFactory>(
            host_, nullptr, BrowserPlayerSettings{music, voiceOver, "video.example"}, mute_,
            [this] { ++notices_; },
            PageInput{[this](const PageKey& key) {
                          input_.push_back((key.pressed ? "down " : "up ") + std::to_string(key.keyCode));
                      },
                      [this](int32_t x, int32_t y) {
                          input_.push_back("move " + std::to_string(x) + "," + std::to_string(y));
                      }});
    }
    // The pages made by Init: video, online video, then the pool.
    FakePage& Page(size_t index) { return *host_.pages.at(index); }
    void LoadPool() {
        for (size_t i = 2; i < host_.pages.size(); ++i) Page(i).Finish();
    }

    FakePageHost host_;
    std::shared_ptr<MuteSubject> mute_ = std::make_shared<MuteSubject>(false);
    std::unique_ptr<BrowserMediaPlayerFactory> factory_;
    int notices_ = 0;
    std::vector<std::string> input_;
};

TEST_F(BrowserPlayersTest, FlagsFollowTheCalls) {
    MakeFactory(false, false);
    factory_->Init();
    auto player = factory_->CreatePlayer(MediaPlayerKind::Sound);
    FakePage& page = *host_.pages.back();
    page.State(0);
    player->Pause();  // before Play: nothing
    player->Play();
    player->Play();
    player->Stop();
    player->Stop();
    EXPECT_EQ(page.Joined(), "volume(0.000000) play(); stop(); stop();");

    player->Play();
    page.State(1);
    page.State(3);
    EXPECT_TRUE(player->HasEnded());
    EXPECT_FALSE(player->IsPlaying()) << "a sound that has played out plays no more";
    player->Play();  // and plays again when asked
    EXPECT_FALSE(player->HasEnded());
    EXPECT_TRUE(player->IsPlaying());
    player->Pause();
    player->Play();  // a paused sound that plays again is no longer paused
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_FALSE(player->IsPaused());
    EXPECT_EQ(page.Joined(), "volume(0.000000) play(); stop(); stop(); play(); play(); pause(); play();");
    page.callbacks.failed("sound: error 4");
    EXPECT_TRUE(player->HasEnded()) << "a sound whose file cannot play is over";
    EXPECT_FALSE(player->IsPlaying());
    player->SetLooping(true);
    EXPECT_TRUE(player->IsLooping());
    EXPECT_FLOAT_EQ(player->GetVolume(), 1.0f);
    EXPECT_EQ(player->GetDuration(), -1);
}

TEST_F(BrowserPlayersTest, PositionIsThePagesAndNoNegativeSeekGoesOut) {
    MakeFactory(false, false);
    factory_->Init();
    auto player = factory_->CreatePlayer(MediaPlayerKind::Sound);
    FakePage& page = *host_.pages.back();
    page.State(0);
    EXPECT_EQ(player->GetPosition(), 0);
    player->SeekTo(-1);
    player->SeekTo(2500);
    EXPECT_EQ(player->GetPosition(), 2500);
    page.callbacks.position(3120);
    EXPECT_EQ(player->GetPosition(), 3120);
    EXPECT_EQ(page.Joined(), "volume(0.000000) seekTo(2500);");
}

TEST_F(BrowserPlayersTest, MuteHoldsTheVolumeBack) {
    MakeFactory(false, false);
    factory_->Init();
    mute_->Set(true);
    auto player = factory_->CreatePlayer(MediaPlayerKind::Sound);
    FakePage& page = *host_.pages.back();
    page.State(0);
    player->SetVolume(0.8f);
    mute_->Set(false);
    EXPECT_EQ(page.Joined(), "volume(0.000000) volume(0.000000) volume(0.800000)");
    player.reset();
    mute_->Set(true);  // a destroyed player no longer listens
    EXPECT_TRUE(page.closed);
}

TEST_F(BrowserPlayersTest, VideoPlayersDriveTheSharedPages) {
    MakeFactory(false, false);
    EXPECT_EQ(factory_->CreatePlayer(MediaPlayerKind::VideoFile), nullptr);  // before the browser runs
    factory_->Init();
    EXPECT_EQ(Page(0).calls.at(0), "load file:///video.html");
    EXPECT_EQ(Page(1).calls.at(0), "load https://video.example/youtube.html");
    for (const int32_t kind : {1, 4, 5, -1}) {
        EXPECT_EQ(factory_->CreatePlayer(static_cast<MediaPlayerKind>(kind)), nullptr) << kind;
    }
    EXPECT_EQ(host_.pages.size(), 2u);

    auto video = factory_->CreatePlayer(MediaPlayerKind::VideoFile);
    Page(0).State(0);
    EXPECT_FALSE(video->IsPlaying());  // an idle video does not claim to play
    video->Load("C:\\media\\a b.mp4");
    EXPECT_FALSE(video->Suspend());
    EXPECT_FALSE(video->IsSuspended());
    Page(0).State(1);  // started from the page's own controls
    EXPECT_TRUE(video->IsPlaying());
    video->Stop();
    EXPECT_FALSE(video->Resume());
    video.reset();
    EXPECT_FALSE(Page(0).closed);
    EXPECT_EQ(Page(0).calls, (std::vector<std::string>{"load file:///video.html", "load('C:/media/a b.mp4');",
                                                        "show", "stop();", "hide"}));

    auto youtube = factory_->CreatePlayer(MediaPlayerKind::YouTube);
    ASSERT_NE(youtube, nullptr);
    EXPECT_EQ(youtube->GetId(), MediaPlayerKind::YouTube);
}

// The video pages pass keys (down and up, so a held step key is let go) and pointer moves on to the
// program; audio pages, pooled or not, pass nothing.
TEST_F(BrowserPlayersTest, OnlyVideoPagesPassKeysAndMovesOn) {
    MakeFactory(true, false);
    factory_->Init();
    LoadPool();
    auto pooled = factory_->CreatePlayer(MediaPlayerKind::Sound);
    auto own = factory_->CreatePlayer(MediaPlayerKind::Sound);
    ASSERT_EQ(host_.pages.size(), 4u);
    for (size_t i = 0; i < host_.pages.size(); ++i) {
        const PageInput& input = Page(i).callbacks.input;
        if (input.key) input.key(PageKey{static_cast<int32_t>(100 + i), 0, true});
        if (input.key) input.key(PageKey{static_cast<int32_t>(100 + i), 0, false});
        if (input.mouseMove) input.mouseMove(static_cast<int32_t>(i), 7);
    }
    EXPECT_EQ(input_, (std::vector<std::string>{"down 100", "up 100", "move 0,7", "down 101", "up 101", "move 1,7"}));
}

TEST_F(BrowserPlayersTest, PoolSizeFollowsThePresentationAndAnnouncesOnce) {
    const struct {
        bool music;
        bool voiceOver;
        size_t pages;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
    for (const auto& c : cases) {
        host_.pages.clear();
        notices_ = 0;
        MakeFactory(c.music, c.voiceOver);
        factory_->Init();
        factory_->Init();
        ASSERT_EQ(factory_->GetPoolSize(), c.pages);
        ASSERT_EQ(host_.pages.size(), 2 + c.pages);
        for (size_t i = 2; i < host_.pages.size(); ++i) EXPECT_EQ(Page(i).calls.at(0), "load file:///audio.html");
        EXPECT_EQ(notices_, c.pages == 0 ? 1 : 0);
        LoadPool();
        LoadPool();  // a later load end of the same pages says nothing more
        EXPECT_EQ(notices_, 1) << c.pages;
        EXPECT_TRUE(factory_->AllCachesLoaded());
    }
}

TEST_F(BrowserPlayersTest, PooledPageSwitchesSoundAfterReadyAndPlaysAfterSourceLoaded) {
    MakeFactory(true, false);
    factory_->Init();
    auto early = factory_->CreatePlayer(MediaPlayerKind::Sound);  // pool not loaded yet: no page until it plays
    EXPECT_EQ(host_.pages.size(), 3u);
    early.reset();
    LoadPool();

    auto player = factory_->CreatePlayer(MediaPlayerKind::Sound);
    FakePage& pooled = Page(2);
    EXPECT_EQ(host_.pages.size(), 3u);
    player->Load("/p");
    player->SetVolume(1.0f);
    player->Play();
    player->Pause();
    EXPECT_EQ(pooled.Joined(), "");
    pooled.State(0);
    EXPECT_EQ(pooled.Joined(), "reload('/p');");
    pooled.callbacks.position(1234);
    pooled.State(8);
    EXPECT_EQ(pooled.Joined(), "reload('/p'); volume(0.000000) volume(1.000000) play(); pause();");
    // What the sound channel saves of it: paused, not playing, where it stands.
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(player->IsPaused());
    EXPECT_EQ(player->GetPosition(), 1234);

    player.reset();
    EXPECT_EQ(pooled.Scripts().back(), "stop();");
    EXPECT_FALSE(pooled.closed);
    auto next = factory_->CreatePlayer(MediaPlayerKind::Sound);  // the freed page again
    EXPECT_EQ(host_.pages.size(), 3u);
    next->Load("/m/q r.mp3");
    next->Play();
    EXPECT_EQ(pooled.Scripts().back(), "reload('/m/q r.mp3');");
    EXPECT_EQ(next->GetPosition(), 0);
    // A path relative to the working folder reaches the page as the file it names.
    next->Load("media/a.mp3");
    EXPECT_EQ(pooled.Scripts().back(), ReloadCommand(std::filesystem::current_path().string() + "/media/a.mp3"));
}

// Sounds made while the presentation loads make no page of their own before they play: the first
// play takes a pooled page if one is free (loaded or still loading), with what the player was asked
// meanwhile.
TEST_F(BrowserPlayersTest, SoundsMadeBeforeThePoolIsLoadedMakeTheirPageWhenTheyPlay) {
    MakeFactory(true, false);
    auto beforeInit = factory_->CreatePlayer(MediaPlayerKind::Sound);  // the browser is not even up
    beforeInit->Load("/early");
    EXPECT_TRUE(host_.pages.empty());
    factory_->Init();
    auto music = factory_->CreatePlayer(MediaPlayerKind::Sound);
    auto voice = factory_->CreatePlayer(MediaPlayerKind::Sound);
    auto orphan = factory_->CreatePlayer(MediaPlayerKind::Sound);
    music->Load("/a");
    music->SetVolume(0.5f);
    music->Pause();  // before any play: nothing
    voice->Load("/b");
    voice->SeekTo(700);
    EXPECT_EQ(host_.pages.size(), 3u) << "the shared pages and the pool only";
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(voice->GetPosition(), 700);

    music->Play();  // the pool still loads: its page is taken, and runs the commands once ready
    EXPECT_EQ(host_.pages.size(), 3u) << "the pooled page is taken";
    EXPECT_EQ(Page(2).Joined(), "");
    LoadPool();
    Page(2).State(0);
    Page(2).State(8);
    EXPECT_EQ(Page(2).Joined(), "reload('/a'); volume(0.000000) volume(0.500000) play();");
    EXPECT_TRUE(music->IsPlaying());
    Page(2).State(3);
    EXPECT_TRUE(music->HasEnded()) << "the pooled page's news reaches the player";

    voice->Play();  // the pool is busy: a page of its own
    ASSERT_EQ(host_.pages.size(), 4u);
    EXPECT_EQ(Page(3).calls.at(0), "load file:///audio.html?path=%2fb");
    Page(3).State(0);
    EXPECT_EQ(Page(3).Joined(), "volume(0.000000) seekTo(700); play();");
    voice.reset();
    EXPECT_TRUE(Page(3).closed);
    music.reset();
    EXPECT_FALSE(Page(2).closed);
    EXPECT_EQ(Page(2).Scripts().back(), "stop();");

    // A player that outlives the factory still gets a page when it plays.
    factory_.reset();
    orphan->Play();
    EXPECT_EQ(host_.pages.size(), 5u);
}

TEST_F(BrowserPlayersTest, PlayersBeyondThePoolGetPagesOfTheirOwn) {
    MakeFactory(true, true);
    factory_->Init();
    LoadPool();
    std::vector<std::unique_ptr<MediaPlayer>> players;
    for (int i = 0; i < 4; ++i) players.push_back(factory_->CreatePlayer(MediaPlayerKind::Sound));
    ASSERT_EQ(host_.pages.size(), 6u);
    for (size_t i = 0; i < 4; ++i) players[i]->Load("/s" + std::to_string(i));
    for (size_t i = 2; i < 5; ++i) Page(i).State(0);
    EXPECT_EQ(Page(2).Scripts().at(0), "reload('/s0');");
    EXPECT_EQ(Page(4).Scripts().at(0), "reload('/s2');");
    EXPECT_EQ(Page(5).calls.at(0), "load file:///audio.html?path=%2fs3");
}

}  // namespace
}  // namespace talvo::host
