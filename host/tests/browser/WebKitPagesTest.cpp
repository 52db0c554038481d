// A generated sound plays through the program's audio page in WebKit on a virtual X display, and
// the page's states reach the player: the pool's page loads, takes the sound, plays it to its end
// and reports where it stood; a shown video page lies in the program's window. Skips, saying so,
// where Xvfb or WebKit cannot start.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "foundation/testing/TempFolder.h"
#include "host/browser/BrowserMediaPlayerFactory.h"
#include "host/tests/XvfbDisplay.h"
#include "host/webkit/WebKitPageHost.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;

// One second of a 440 Hz tone, 16-bit mono at 22050 Hz.
std::string ToneWav() {
    constexpr uint32_t kRate = 22050;
    constexpr uint32_t kSamples = kRate;
    std::string wav;
    const auto u32 = [&wav](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [&wav](uint16_t v) {
        wav += static_cast<char>(v & 0xFF);
        wav += static_cast<char>(v >> 8);
    };
    wav += "RIFF";
    u32(36 + kSamples * 2);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(kSamples * 2);
    for (uint32_t i = 0; i < kSamples; ++i) {
        u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / kRate))));
    }
    return wav;
}

// WebKit's sandbox needs user namespaces; where they are not to be had (a CI container, say), the
// test alone runs its pages without the sandbox. The program never does.
void AllowNoSandboxWhereNamespacesAreMissing() {
    if (std::system("bwrap --ro-bind / / true >/dev/null 2>&1") != 0) {
        ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    }
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    return done();
}

TEST(WebKitAudioPageTest, AGeneratedSoundPlaysToItsEndThroughThePooledAudioPage) {
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no browser test";
    AllowNoSandboxWhereNamespacesAreMissing();
    test::TempFolder folder;
    // A name with a quote, a blank and a '#': it reaches the page intact, as data.
    const std::string sound = folder.WriteFile("media/it's a #tone.wav", ToneWav());

    std::atomic<int> started{-1};
    std::atomic<int> notices{0};
    WebKitPageHost pages({TALVO_SOURCE_DIR "/host/webkit/pages", "video.example", {folder.Path()}},
                         [&started](bool ok) { started.store(ok ? 1 : 0); });
    ASSERT_TRUE(WaitFor([&] { return started.load() >= 0; }, 30s));
    if (started.load() == 0) GTEST_SKIP() << "GTK or WebKit did not start on the virtual display";

    auto mute = std::make_shared<MuteSubject>(false);
    BrowserMediaPlayerFactory factory(pages, nullptr, BrowserPlayerSettings{true, false, "video.example"}, mute,
                                      [&notices] { notices.fetch_add(1); });
    factory.Init();
    ASSERT_TRUE(WaitFor([&] { return notices.load() > 0; }, 60s)) << "the pooled audio page never loaded";

    auto player = factory.CreatePlayer(MediaPlayerKind::kSound);
    ASSERT_NE(player, nullptr);
    player->Load(sound);
    player->SetVolume(1.0f);
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return player->HasEnded(); }, 60s)) << "the page never reported the end";
    EXPECT_GE(player->GetPosition(), 900);
    EXPECT_EQ(notices.load(), 1);
}

int WindowWidth(Display* x, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(x, window, &attributes) != 0 ? attributes.width : -1;
}

// A shown video page lies in the program's window, over the canvas, and goes when hidden.
TEST(WebKitVideoPageTest, AShownVideoPageTakesThePlaceOfTheCanvasInTheProgramsWindow) {
    test::XvfbDisplay xvfb;
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no browser test";
    AllowNoSandboxWhereNamespacesAreMissing();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("talvo", 0, 0, 640, 360, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(window, &info), SDL_TRUE);
    const Window parent = info.info.x11.window;
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    // The state of the page window in the program's window, or -1 while there is none.
    const auto childState = [x, parent] {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        int state = -1;
        if (XQueryTree(x, parent, &root, &up, &children, &count) != 0 && count > 0) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(x, children[count - 1], &attributes) != 0) state = attributes.map_state;
        }
        if (children != nullptr) XFree(children);
        return state;
    };
    {
        std::atomic<int> started{-1};
        WebKitPageHost pages({TALVO_SOURCE_DIR "/host/webkit/pages", "video.example", {}},
                             [&started](bool ok) { started.store(ok ? 1 : 0); });
        ASSERT_TRUE(WaitFor([&] { return started.load() >= 0; }, 30s));
        ASSERT_EQ(started.load(), 1) << "GTK or WebKit did not start on the virtual display";
        pages.SetParentWindow(parent);
        auto page = std::make_shared<VideoClientHandler>(pages, nullptr);
        page->CreateBrowser();
        page->LoadURL(kVideoPageAddress);
        VideoMediaPlayer player(MediaPlayerKind::kVideoFile, page);
        EXPECT_EQ(childState(), -1);
        player.Suspend();
        EXPECT_TRUE(WaitFor([&] { return childState() == IsViewable; }, 30s)) << "the page is not in the window";
        // It fills the window, and follows it when it grows.
        const auto childWidth = [x, parent] {
            Window root = 0;
            Window up = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            int width = -1;
            if (XQueryTree(x, parent, &root, &up, &children, &count) != 0 && count > 0) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(x, children[count - 1], &attributes) != 0) width = attributes.width;
            }
            if (children != nullptr) XFree(children);
            return width;
        };
        EXPECT_TRUE(WaitFor([&] { return childWidth() == 640; }, 10s)) << childWidth();
        SDL_SetWindowSize(window, 800, 450);
        EXPECT_TRUE(WaitFor([&] {
            SDL_PumpEvents();
            return WindowWidth(x, parent) == 800;
        }, 10s));
        pages.ParentWindowResized();
        EXPECT_TRUE(WaitFor([&] { return childWidth() == 800; }, 10s)) << childWidth();
        player.Resume();
        EXPECT_TRUE(WaitFor([&] { return childState() == IsUnmapped; }, 30s)) << "the page did not go";
    }
    XCloseDisplay(x);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace
}  // namespace talvo::host
