// A generated sound plays through the program's audio page in WebKit on a virtual X display, and
// the page's states reach the player: the pool's page loads, takes the sound, plays it to its end
// and reports where it stood; a shown video page lies in the program's window; a page comes back
// after its web process dies; a second host runs after the first. The tests share one virtual
// display, as GTK keeps the first it opened. Skips, saying so, where Xvfb or WebKit cannot start.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "host/browser/BrowserMediaPlayerFactory.h"
#include "host/tests/WebKitSandbox.h"
#include "host/tests/XvfbDisplay.h"
#include "host/webkit/WebKitPageHost.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;
using test::AllowNoSandboxWhereNamespacesAreMissing;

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

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    return done();
}

// The page host serving one temporary folder, with its pooled audio page loaded.
class WebKitAudioPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        const test::XvfbDisplay& xvfb = test::SharedXvfbDisplay();
        if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no browser test";
        AllowNoSandboxWhereNamespacesAreMissing();
        pages_ = std::make_unique<WebKitPageHost>(
            WebKitPageHostSettings{TALVO_SOURCE_DIR "/host/webkit/pages", "video.example", {folder_.Path()}},
            [this](bool ok) { started_.store(ok ? 1 : 0); });
        ASSERT_TRUE(WaitFor([&] { return started_.load() >= 0; }, 30s));
        if (started_.load() == 0) GTEST_SKIP() << "GTK or WebKit did not start on the virtual display";

        factory_ = std::make_unique<BrowserMediaPlayerFactory>(
            *pages_, nullptr, BrowserPlayerSettings{true, false, "video.example"}, std::make_shared<MuteSubject>(false),
            [this] { notices_.fetch_add(1); });
        factory_->Init();
        ASSERT_TRUE(WaitFor([&] { return notices_.load() > 0; }, 60s)) << "the pooled audio page never loaded";
    }

    test::TempFolder folder_;
    std::atomic<int> started_{-1};
    std::atomic<int> notices_{0};
    std::unique_ptr<WebKitPageHost> pages_;
    std::unique_ptr<BrowserMediaPlayerFactory> factory_;
};

TEST_F(WebKitAudioPageTest, AGeneratedSoundPlaysToItsEndThroughThePooledAudioPage) {
    // A name with a quote, a blank and a '#': it reaches the page intact, as data.
    const std::string sound = folder_.WriteFile("media/it's a #tone.wav", ToneWav());

    auto player = factory_->CreatePlayer(MediaPlayerKind::Sound);
    ASSERT_NE(player, nullptr);
    player->Load(sound);
    player->SetVolume(1.0f);
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return player->HasEnded(); }, 60s)) << "the page never reported the end";
    EXPECT_GE(player->GetPosition(), 900);
    EXPECT_EQ(notices_.load(), 1);
}

// A file that does not decode never plays: its player ends, rather than saying it plays for good
// (timed autoplay waits for the end of a step's sound).
TEST_F(WebKitAudioPageTest, ASoundFileThatDoesNotDecodeEndsItsPlayer) {
    std::string broken = ToneWav();
    broken.replace(12, 4, "junk");  // no format chunk where the header says
    const std::string sound = folder_.WriteFile("media/broken.wav", broken.substr(0, 64));

    auto player = factory_->CreatePlayer(MediaPlayerKind::Sound);
    ASSERT_NE(player, nullptr);
    player->Load(sound);
    player->Play();
    EXPECT_TRUE(WaitFor([&] { return player->HasEnded(); }, 60s)) << "the page never reported the failure";
    EXPECT_FALSE(player->IsPlaying());
}

TEST(WebKitPageHostTest, AHostMadeAfterAnotherHasEndedLoadsItsPages) {
    const test::XvfbDisplay& xvfb = test::SharedXvfbDisplay();
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no browser test";
    AllowNoSandboxWhereNamespacesAreMissing();
    for (const char* host : {"first", "second"}) {
        std::atomic<int> started{-1};
        WebKitPageHost pages({TALVO_SOURCE_DIR "/host/webkit/pages", "video.example", {}},
                             [&started](bool ok) { started.store(ok ? 1 : 0); });
        ASSERT_TRUE(WaitFor([&] { return started.load() >= 0; }, 30s)) << "the " << host << " host never started";
        if (started.load() == 0) GTEST_SKIP() << "GTK or WebKit did not start on the virtual display";
        auto page = std::make_shared<VideoClientHandler>(pages, nullptr);
        page->CreateBrowser();
        page->LoadURL(kVideoPageAddress);
        EXPECT_TRUE(WaitFor([&] { return page->IsReady(); }, 60s)) << "the " << host << " host's page never loaded";
    }
}

// WebKit ends the process with an error-level GLib message when a helper it starts dies at once
// (on a full disk, or ended by a signal to the program's process group). Such an error on the browser
// thread gives the browser up: a playing sound ends, the host ends at once, a later host fails to
// start, and the program goes on. Run in a process of its own, as the browser is gone after it.
TEST(WebKitPageHostTest, AFatalBrowserErrorStopsItsPagesNotTheProgram) {
    const test::XvfbDisplay& xvfb = test::SharedXvfbDisplay();
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no browser test";
    AllowNoSandboxWhereNamespacesAreMissing();
    const auto run = []() -> std::string {
        test::TempFolder folder;
        const std::string sound = folder.WriteFile("media/tone.wav", ToneWav());
        std::atomic<int> started{-1};
        std::atomic<int> notices{0};
        auto pages = std::make_unique<WebKitPageHost>(
            WebKitPageHostSettings{TALVO_SOURCE_DIR "/host/webkit/pages", "video.example", {folder.Path()}},
            [&started](bool ok) { started.store(ok ? 1 : 0); });
        if (!WaitFor([&] { return started.load() >= 0; }, 30s) || started.load() == 0) return "skip";
        BrowserMediaPlayerFactory factory(*pages, nullptr, BrowserPlayerSettings{true, false, "video.example"},
                                          std::make_shared<MuteSubject>(false), [&notices] { notices.fetch_add(1); });
        factory.Init();
        if (!WaitFor([&] { return notices.load() > 0; }, 60s)) return "the pooled audio page never loaded";
        auto player = factory.CreatePlayer(MediaPlayerKind::Sound);
        player->Load(sound);
        player->Play();

        // The browser's thread runs GLib's default main loop.
        g_idle_add([](gpointer) -> gboolean { g_error("a helper process died before it was up"); }, nullptr);
        if (!WaitFor([&] { return player->HasEnded(); }, 20s)) return "the playing sound did not end";
        if (pages->CreatePage(MediaPlayerKind::Sound, {}) != nullptr) return "a page was made after the error";
        const auto ending = std::chrono::steady_clock::now();
        player.reset();
        pages.reset();
        if (std::chrono::steady_clock::now() - ending > 5s) return "the host's end waited for the lost browser";

        std::atomic<int> again{-1};
        WebKitPageHost later({TALVO_SOURCE_DIR "/host/webkit/pages", "video.example", {}},
                             [&again](bool ok) { again.store(ok ? 1 : 0); });
        if (!WaitFor([&] { return again.load() >= 0; }, 5s)) return "a later host never said whether it started";
        if (again.load() != 0) return "a later host said it started on the lost browser";
        return "";
    };
    if (std::getenv("TALVO_LOSE_THE_BROWSER_HERE") != nullptr) {
        const std::string failure = run();
        std::printf("outcome: %s\n", failure.empty() ? "survived" : failure.c_str());
        std::fflush(stdout);
        std::_Exit(failure.empty() || failure == "skip" ? 0 : 1);
    }
    // This test program again, in a process of its own that loses its browser.
    test::TempFolder folder;
    const std::string output = folder.File("output.txt");
    const std::string command = "TALVO_LOSE_THE_BROWSER_HERE=1 /proc/" + std::to_string(::getpid()) +
                                "/exe --gtest_filter=WebKitPageHostTest.AFatalBrowserErrorStopsItsPagesNotTheProgram >\"" +
                                output + "\" 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = folder.ReadFile("output.txt");
    if (log.find("outcome: skip") != std::string::npos) GTEST_SKIP() << "WebKit did not start: " << log;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_NE(log.find("outcome: survived"), std::string::npos) << log;
}

int WindowWidth(Display* x, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(x, window, &attributes) != 0 ? attributes.width : -1;
}

// A shown video page lies in the program's window, over the canvas, and goes when hidden.
TEST(WebKitVideoPageTest, AShownVideoPageTakesThePlaceOfTheCanvasInTheProgramsWindow) {
    const test::XvfbDisplay& xvfb = test::SharedXvfbDisplay();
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
    // One attribute of the page window in the program's window, or -1 while there is none.
    const auto childAttribute = [x, parent](int XWindowAttributes::*field) {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        int value = -1;
        if (XQueryTree(x, parent, &root, &up, &children, &count) != 0 && count > 0) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(x, children[count - 1], &attributes) != 0) value = attributes.*field;
        }
        if (children != nullptr) XFree(children);
        return value;
    };
    const auto childState = [&] { return childAttribute(&XWindowAttributes::map_state); };
    const auto childWidth = [&] { return childAttribute(&XWindowAttributes::width); };
    {
        std::atomic<int> started{-1};
        WebKitPageHost pages({TALVO_SOURCE_DIR "/host/webkit/pages", "video.example", {}},
                             [&started](bool ok) { started.store(ok ? 1 : 0); });
        ASSERT_TRUE(WaitFor([&] { return started.load() >= 0; }, 30s));
        ASSERT_EQ(started.load(), 1) << "GTK or WebKit did not start on the virtual display";
        pages.SetParentWindow(parent);
        // What the page passes on to the program, from the browser's thread.
        std::mutex inputMutex;
        std::vector<std::string> keys;
        std::pair<int32_t, int32_t> lastMove{-1, -1};
        PageInput input{[&](const PageKey& key) {
                            std::lock_guard lock(inputMutex);
                            keys.push_back((key.pressed ? "down " : "up ") + std::to_string(key.keyCode));
                        },
                        [&](int32_t mx, int32_t my) {
                            std::lock_guard lock(inputMutex);
                            lastMove = {mx, my};
                        }};
        auto page = std::make_shared<VideoClientHandler>(pages, nullptr, input);
        page->CreateBrowser();
        page->LoadURL(kVideoPageAddress);
        VideoMediaPlayer player(MediaPlayerKind::VideoFile, page);
        EXPECT_EQ(childState(), -1);
        player.Suspend();
        EXPECT_TRUE(WaitFor([&] { return childState() == IsViewable; }, 30s)) << "the page is not in the window";
        // It fills the window, and follows it when it grows.
        EXPECT_TRUE(WaitFor([&] { return childWidth() == 640; }, 10s)) << childWidth();
        SDL_SetWindowSize(window, 800, 450);
        EXPECT_TRUE(WaitFor([&] {
            SDL_PumpEvents();
            return WindowWidth(x, parent) == 800;
        }, 10s));
        pages.ParentWindowResized();
        EXPECT_TRUE(WaitFor([&] { return childWidth() == 800; }, 10s)) << childWidth();

        // The pointer moving over the page and a step key pressed there reach the program, in the
        // window's coordinates and as SDL's key.
        // The page may still be settling after the resize: the pointer moves on until a move is seen.
        int32_t moves = 0;
        EXPECT_TRUE(WaitFor([&] {
            XWarpPointer(x, None, parent, 0, 0, 0, 0, 120 + moves++ % 2, 90);
            XFlush(x);
            std::this_thread::sleep_for(100ms);
            std::lock_guard lock(inputMutex);
            return (lastMove.first == 120 || lastMove.first == 121) && lastMove.second == 90;
        }, 10s)) << "the pointer's move over the page was not passed on: " << lastMove.first << "," << lastMove.second;
        // A real key press (the XTest extension), which goes to the page under the pointer.
        const KeyCode right = XKeysymToKeycode(x, XK_Right);
        XTestFakeKeyEvent(x, right, True, CurrentTime);
        XTestFakeKeyEvent(x, right, False, CurrentTime);
        XFlush(x);
        const std::vector<std::string> expected{"down " + std::to_string(SDLK_RIGHT), "up " + std::to_string(SDLK_RIGHT)};
        EXPECT_TRUE(WaitFor([&] {
            std::lock_guard lock(inputMutex);
            return keys == expected;
        }, 10s)) << "the key pressed over the page was not passed on";
        player.Resume();
        EXPECT_TRUE(WaitFor([&] { return childState() == IsUnmapped; }, 30s)) << "the page did not go";
    }
    XCloseDisplay(x);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

// The web processes below this process (WebKit starts them, through the sandbox where there is one).
std::vector<pid_t> WebProcesses() {
    std::vector<pid_t> found;
    const pid_t self = ::getpid();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream command(entry.path() / "cmdline");
        std::string line;
        std::getline(command, line);
        if (line.find("WebKitWebProcess") == std::string::npos) continue;
        // One of its parents is this process.
        for (pid_t pid = std::stoi(name); pid > 1;) {
            std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
            const size_t close = text.rfind(')');
            if (close == std::string::npos) break;
            std::istringstream rest(text.substr(close + 2));
            char state = 0;
            rest >> state >> pid;
            if (pid == self) {
                found.push_back(std::stoi(name));
                break;
            }
        }
    }
    return found;
}

// A page whose web process dies is made again, and commands given afterwards run in the new page; a
// video the page cannot play is said so on the page and in one line of the log; a page whose process
// dies a fourth time is given up.
TEST(WebKitVideoPageTest, APageComesBackAfterItsWebProcessDiesAndSaysWhatItCannotPlay) {
    const test::XvfbDisplay& xvfb = test::SharedXvfbDisplay();
    if (!xvfb.Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no browser test";
    AllowNoSandboxWhereNamespacesAreMissing();
    test::TempFolder folder;
    const std::string broken = folder.WriteFile("media/broken.mp4", "not a video");
    std::atomic<int> started{-1};
    WebKitPageHost pages({TALVO_SOURCE_DIR "/host/webkit/pages", "video.example", {folder.Path()}},
                         [&started](bool ok) { started.store(ok ? 1 : 0); });
    ASSERT_TRUE(WaitFor([&] { return started.load() >= 0; }, 30s));
    if (started.load() == 0) GTEST_SKIP() << "GTK or WebKit did not start on the virtual display";
    auto page = std::make_shared<VideoClientHandler>(pages, nullptr);
    std::atomic<int> ends{0};
    page->AddEndedListener([&ends] { ends.fetch_add(1); });
    page->CreateBrowser();
    page->LoadURL(kVideoPageAddress);
    ASSERT_TRUE(WaitFor([&] { return page->IsReady(); }, 60s)) << "the video page never said it was ready";

    log::LogCapture capture;
    std::vector<pid_t> processes = WebProcesses();
    ASSERT_FALSE(processes.empty());
    for (const pid_t pid : processes) ::kill(pid, SIGKILL);
    // Once WebKit has seen the end, the page waits for its new self before it takes commands.
    ASSERT_TRUE(WaitFor([&] { return capture.Contains(log::LogLevel::Error, "making the page again (1 of 3)"); }, 30s));
    page->ExecuteJavaScript("nativePlayerStateChanged(3);");
    EXPECT_TRUE(WaitFor([&] { return ends.load() == 1; }, 60s)) << "the page did not come back";

    VideoMediaPlayer player(MediaPlayerKind::VideoFile, page);
    player.Load(broken);
    EXPECT_TRUE(WaitFor([&] { return capture.Contains(log::LogLevel::Error, "the video page could not play its media: video: error"); },
                        30s));
    std::this_thread::sleep_for(500ms);
    size_t lines = 0;
    for (const std::string& line : capture.Messages()) lines += line.find("could not play") != std::string::npos;
    EXPECT_EQ(lines, 1u);

    // A page whose process keeps dying is made again twice more, then given up, said in the log.
    for (const char* expected : {"making the page again (2 of 3)", "making the page again (3 of 3)", "is given up"}) {
        ASSERT_TRUE(WaitFor([&] { return page->IsReady(); }, 60s)) << "before: " << expected;
        processes = WebProcesses();
        ASSERT_FALSE(processes.empty());
        for (const pid_t pid : processes) ::kill(pid, SIGKILL);
        ASSERT_TRUE(WaitFor([&] { return capture.Contains(log::LogLevel::Error, expected); }, 30s)) << expected;
    }
}

}  // namespace
}  // namespace talvo::host
