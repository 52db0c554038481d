// The sample beside the program plays its sounds in a window on a virtual X display: the pool of
// sound pages loads, the background music loops and the first step's voice-over plays to its end.
// What the pages reported shows in the state the program keeps when it ends: each sound's player
// says whether it plays and where its page last stood. Skips, saying so, where Xvfb or WebKit
// cannot start.

#include <gtest/gtest.h>

#include <json/value.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "foundation/serial/JsonText.h"
#include "foundation/testing/TempFolder.h"
#include "host/tests/WebKitSandbox.h"
#include "host/tests/WindowRun.h"
#include "host/tests/XvfbDisplay.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLog = "data/talvo-viewer/logs/diagnostics.log";

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(100ms);
    return done();
}

// The saved state of the sound whose source file is `name`, or null.
Json::Value SavedSound(const Json::Value& state, const std::string& name) {
    for (const Json::Value& sound : state["app"]["sounds"]) {
        if (sound.isObject() && sound["asset_source_filename"].asString() == name) return sound;
    }
    return Json::Value();
}

TEST(ViewerSoundTest, TheSamplesMusicAndVoiceOverPlayInTheWindow) {
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no browser test";
    test::AllowNoSandboxWhereNamespacesAreMissing();
    test::TempFolder folder;
    bool browserFailed = false;
    bool loaded = false;
    {
        test::WindowRun run(folder, {}, "x11");
        const auto logHas = [&folder](const char* text) {
            return folder.ReadFile(kLog).find(text) != std::string::npos;
        };
        static_cast<void>(WaitFor([&] { return logHas("the sound pages are loaded") || logHas("GTK did not start"); }, 180s));
        browserFailed = logHas("GTK did not start");
        loaded = logHas("the sound pages are loaded");
        // The voice-over lasts 2.5 s; its page and the music's have loaded by now.
        if (loaded) std::this_thread::sleep_for(10s);
        EXPECT_EQ(run.Stop(60s), 0) << folder.ReadFile("log.txt");
    }
    if (browserFailed) GTEST_SKIP() << "WebKit did not start on the virtual display:\n" << folder.ReadFile(kLog);
    ASSERT_TRUE(loaded) << "the sound pages never loaded:\n" << folder.ReadFile(kLog);

    Json::Value state;
    std::string error;
    ASSERT_TRUE(serial::ParseJsonStrict(folder.ReadFile("data/talvo-viewer/state.json"), state, error)) << error;
    const Json::Value music = SavedSound(state, "theme.wav");
    ASSERT_TRUE(music.isObject()) << state.toStyledString();
    EXPECT_TRUE(music["is_playing"].asBool());
    EXPECT_TRUE(music["is_looping"].asBool());
    EXPECT_FALSE(music["is_paused"].asBool());
    EXPECT_LE(music["position"].asInt(), 8000) << "a position within the eight-second loop";
    // The page reported the end of the voice-over and where it stood then: it played through, and
    // plays no more (a later run does not start it again where it ended).
    const Json::Value voice = SavedSound(state, "welcome.wav");
    ASSERT_TRUE(voice.isObject()) << state.toStyledString();
    EXPECT_FALSE(voice["is_playing"].asBool());
    EXPECT_FALSE(voice["is_looping"].asBool());
    EXPECT_GE(voice["position"].asInt(), 2400) << state.toStyledString();
    EXPECT_LE(voice["position"].asInt(), 2600);
}

}  // namespace
}  // namespace talvo::host
