/*
 * Runs the application driver with a scripted delegate. Checks its exit codes, the delegate's Init
 * and Shutdown counts, key delivery to the window's delegate, and that the window the driver made
 * is gone afterwards.
 */
#include "platform/Application.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/PlatformFixture.h"
#include "foundation/log/LogCapture.h"
#include "platform/SDLWindow.h"

namespace talvo::platform {
namespace {

using test::PlatformTest;

class KeyRecorder : public WindowDelegate {
public:
    bool HandleEvent(Window&, const Event& event) override {
        if (event.type == EventType::KeyDown) {
            keys.push_back(event.key.keyCode);
        }
        // Every event counts as handled, but only key presses are recorded.
        return true;
    }
    std::vector<int64_t> keys;
};

// Sends itself a key press, then quits with `exitCode` from the run loop's first wake-up (or
// closes its window instead).
class ScriptedApp : public ApplicationDelegate, public RunLoopDelegate {
public:
    bool Init() override {
        ++inits;
        SDLApplication& app = GetApplication();
        // The window id lets the pushed events target this window, and lets the tests check after
        // Run that SDL no longer knows the window.
        windowID = SDL_GetWindowID(static_cast<SDL_Window*>(app.GetWindow()->GetNativeHandle()));
        title = SDL_GetWindowTitle(static_cast<SDL_Window*>(app.GetWindow()->GetNativeHandle()));
        app.GetWindow()->SetDelegate(&recorder);
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.windowID = windowID;
        key.key.keysym.sym = SDLK_q;
        // The key press is queued now and reaches the recorder once Run handles events.
        SDL_PushEvent(&key);
        if (closeWindow) {
            SDL_Event close{};
            close.type = SDL_WINDOWEVENT;
            close.window.windowID = windowID;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            SDL_PushEvent(&close);
        } else {
            app.GetRunLoop()->SetDelegate(this);
            // A zero delay makes the wake-up due on the first turn, whose OnWakeUp quits with 7.
            app.GetRunLoop()->ScheduleWakeUp(0);
        }
        return initResult;
    }
    void Shutdown() override { ++shutdowns; }
    void OnWakeUp() override { GetApplication().Quit(7); }
    void OnRedraw(RedrawTarget*) override {}

    bool initResult = true;
    bool closeWindow = false;
    int inits = 0;
    int shutdowns = 0;
    uint32_t windowID = 0;
    std::string title;
    KeyRecorder recorder;
};

class ApplicationTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        GetApplication().SetDelegate(&app_);
    }
    void TearDown() override {
        // Both delegates are cleared before app_ is destroyed with the fixture, so the shared
        // application keeps no pointer to it.
        GetApplication().GetRunLoop()->SetDelegate(nullptr);
        GetApplication().SetDelegate(nullptr);
        PlatformTest::TearDown();
    }
    RunParams Params() const {
        RunParams params;
        params.width = 64;
        params.height = 48;
        // A title with non-ASCII UTF-8 bytes, which the window must carry unchanged.
        params.title = "Fjörd \xE2\x80\x94 a title";
        return params;
    }

    ScriptedApp app_;
};

TEST_F(ApplicationTest, RunsUntilQuitThenShutsDownAndDestroysItsWindow) {
    EXPECT_EQ(GetApplication().Run(Params()), 7);
    EXPECT_EQ(app_.inits, 1);
    EXPECT_EQ(app_.shutdowns, 1);
    EXPECT_EQ(app_.recorder.keys, std::vector<int64_t>{'q'});
    EXPECT_EQ(app_.title, "Fjörd \xE2\x80\x94 a title") << "the window it makes carries the title given";
    EXPECT_EQ(GetApplication().GetWindow(), nullptr);
    EXPECT_EQ(SDL_GetWindowFromID(app_.windowID), nullptr);
}

TEST_F(ApplicationTest, ClosingItsOwnWindowEndsTheApplication) {
    app_.closeWindow = true;
    // Closing the window the driver made ends Run with 0, and Shutdown still runs once.
    EXPECT_EQ(GetApplication().Run(Params()), 0);
    EXPECT_EQ(app_.shutdowns, 1);
}

TEST_F(ApplicationTest, AFailedInitEndsWithOneAndNoShutdown) {
    app_.initResult = false;
    EXPECT_EQ(GetApplication().Run(Params()), 1);
    EXPECT_EQ(app_.shutdowns, 0);
    // Init returned false, yet the window it saw is destroyed as well.
    EXPECT_EQ(SDL_GetWindowFromID(app_.windowID), nullptr);
}

TEST_F(ApplicationTest, AParentThatIsNoOpenGLWindowIsRefused) {
    SDL_Window* plain = SDL_CreateWindow("plain", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    ASSERT_NE(plain, nullptr);
    RunParams params = Params();
    params.parent = plain;
    // Captures the logging of the refused run, which ends with -1 before Init is ever called.
    log::LogCapture capture;
    EXPECT_EQ(GetApplication().Run(params), -1);
    EXPECT_EQ(app_.inits, 0);
    SDL_DestroyWindow(plain);
}

}  // namespace
}  // namespace talvo::platform
