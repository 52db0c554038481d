// The window's controls on a virtual X display, with the sample presentation: they appear over the
// canvas once it is revealed, step the presentation, hide with the pointer in full screen after 3 s
// and come back on movement, and autoplay chosen from the menu steps on its own until a key stops it.
// The test drives SDL events and reads back the window's pixels.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "foundation/scheduler/IEngineScheduler.h"
#include "foundation/testing/TempFolder.h"
#include "host/app/SimpleRunLoop.h"
#include "host/app/ViewerAppWrapper.h"
#include "host/controls/WindowControls.h"
#include "host/tests/XvfbDisplay.h"
#include "mam/manager/MediaAssetManager.h"
#include "platform/EventProcedure.h"
#include "platform/GLDevice.h"
#include "platform/testing/PlatformFixture.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/core/RenderSystemService.h"
#include "render/core/Renderer.h"
#include "render/vector/XVGServiceSet.h"
#include "viewer/app/GraphicsApp.h"

namespace talvo::host {
namespace {

using namespace std::chrono_literals;

const std::string kSample = TALVO_SOURCE_DIR "/examples/sample/contents.portable";

class WindowControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb_ = std::make_unique<test::XvfbDisplay>();
        if (!xvfb_->Available()) GTEST_SKIP() << "Xvfb is not installed or did not start: no window test";
        ASSERT_TRUE(platform::Init("talvo-tests"));
        render::RegisterRenderSystem();
        // The program's vector-graphics services: the sample shows a SWF file.
        vectorGraphics_ = std::make_unique<render::XVGServiceSet>(render::Renderer::Get(), render::CanvasRenderer::Get());
        EngineInitParams params;
        params.foundation.data_folder = folder_.File("data");
        params.foundation.cache_folder = folder_.File("cache");
        params.foundation.temp_folder = folder_.File("temp");
        ASSERT_TRUE(Engine::Get().Init(params, &loop_));
        window_ = std::make_unique<platform::test::TestWindow>(900, 675);
        platform::SetEventProcCallback(&platform::WindowEventProc);
        wrapper_ = std::make_unique<ViewerAppWrapper>(nullptr);
        ASSERT_TRUE(wrapper_->GetViewerApp().Init(window_->window.get()));
        controls_ = std::make_unique<WindowControls>(
            window_->native, *wrapper_, info_, loop_,
            [this](const std::string& a, const std::string& o, const std::string& t, const LogFields&) {
                events_.push_back(a + "/" + o + "/" + t);
            });
        viewer::GraphicsApp& graphics = viewer::GraphicsApp::Get();
        controls_->GetLayer().SetChangeCallback([&graphics] { graphics.RequestDraw(); });
        graphics.SetOverlayPainter([this](platform::Window& window) {
            auto& glWindow = static_cast<platform::GLWindow&>(window);
            const Size2i size = glWindow.GetDrawableSize();
            controls_->Composite(glWindow.GetBackBufferFramebuffer(), size.width, size.height);
        });
        ASSERT_EQ(wrapper_->OpenPresentation(Path(Root::None, kSample + "/talvo.xml"), std::string(), "sample", "-1", 0,
                                             [] { return mam::CreateMediaAssetManager(GetEngineScheduler()); }),
                  viewer::ViewerOpenResult::Opened);
        wrapper_->AddLoadingStatusObserver(MakeObserver<viewer::LoadingStatus>(
            [this](const viewer::LoadingStatus& status) { controls_->OnLoadingStatus(status); }));
        controls_->OnDocumentOpened();
    }
    void TearDown() override {
        if (controls_ != nullptr) {
            viewer::GraphicsApp::Get().SetOverlayPainter(nullptr);
            controls_->ReleaseGraphics();
            controls_.reset();
        }
        if (wrapper_ != nullptr) {
            wrapper_->GetViewerApp().Shutdown();
            if (wrapper_->GetMediaAssetManager() != nullptr) wrapper_->GetMediaAssetManager()->Shutdown();
        }
        if (xvfb_->Available()) Engine::Get().Shutdown();
        vectorGraphics_.reset();
        wrapper_.reset();
        window_.reset();
        if (xvfb_->Available()) platform::Shutdown();
        xvfb_.reset();
    }

    // One turn of the program's loop: events to the controls first, then to the window.
    void Turn() {
        static_cast<void>(PumpEvents([this](const SDL_Event& event) {
            if (!controls_->HandleEvent(event)) platform::DispatchSDLEvent(event);
        }));
        loop_.Step(window_->window.get());
    }
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) Turn();
        return done();
    }
    void RunFor(std::chrono::milliseconds time) {
        RunUntil([] { return false; }, time);
    }
    void Send(SDL_Event event) {
        event.common.timestamp = SDL_GetTicks();
        if (!controls_->HandleEvent(event)) platform::DispatchSDLEvent(event);
    }
    void Click(int32_t x, int32_t y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(window_->native);
        event.motion.x = x;
        event.motion.y = y;
        Send(event);
        event = SDL_Event{};
        event.button.windowID = SDL_GetWindowID(window_->native);
        event.button.button = SDL_BUTTON_LEFT;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        event.type = SDL_MOUSEBUTTONDOWN;
        Send(event);
        event.type = SDL_MOUSEBUTTONUP;
        Send(event);
    }
    void Move(int32_t x, int32_t y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(window_->native);
        event.motion.x = x;
        event.motion.y = y;
        Send(event);
    }
    void Key(SDL_Keycode key) {
        SDL_Event event{};
        event.key.windowID = SDL_GetWindowID(window_->native);
        event.key.keysym.sym = key;
        event.type = SDL_KEYDOWN;
        Send(event);
        event.type = SDL_KEYUP;
        Send(event);
    }
    // A pixel of the last frame, in client coordinates.
    platform::test::RGBA Pixel(int32_t x, int32_t y) {
        // A frame that shows what changed comes first.
        viewer::GraphicsApp::Get().RequestDraw();
        RunFor(100ms);
        platform::test::RGBA pixel{};
        EXPECT_TRUE(platform::GLDevice::Get().MakeCurrent(window_->native));
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window_->native, &width, &height);
        const Size2i size = window_->window->GetDrawableSize();
        const float scale = width > 0 ? static_cast<float>(size.width) / width : 1.0f;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, window_->window->GetBackBufferFramebuffer());
        glReadPixels(static_cast<GLint>(x * scale), static_cast<GLint>(y * scale), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     &pixel);
        return pixel;
    }
    ControlRect Client() {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window_->native, &width, &height);
        return {0, 0, width, height};
    }
    // The bar's own colour, 0x010101, which the canvas around it does not have.
    static bool IsBar(const platform::test::RGBA& p) { return p.r == 1 && p.g == 1 && p.b == 1; }

    std::unique_ptr<test::XvfbDisplay> xvfb_;
    std::unique_ptr<render::XVGServiceSet> vectorGraphics_;
    test::TempFolder folder_;
    SimpleRunLoop loop_;
    PresentationInfo info_{std::string()};
    std::unique_ptr<platform::test::TestWindow> window_;
    std::unique_ptr<ViewerAppWrapper> wrapper_;
    std::unique_ptr<WindowControls> controls_;
    std::vector<std::string> events_;
};

TEST_F(WindowControlsTest, ControlsAppearStepHideInFullScreenAndAutoplayStopsOnAKey) {
    // The splash covers the window until the presentation is ready and 2 s have passed.
    const platform::test::RGBA splash = Pixel(5, Client().height - 5);
    EXPECT_EQ(splash, (platform::test::RGBA{255, 255, 255, 255}));
    ASSERT_TRUE(RunUntil([this] { return controls_->IsRevealed(); }, 60s));
    EXPECT_TRUE(IsBar(Pixel(5, Client().height - 5))) << "the bottom bar shows";

    // The next arrow steps.
    const auto before = std::pair{wrapper_->GetCurrentStep(), wrapper_->GetCurrentAction()};
    Click(Client().width / 2 + 50, Client().height - 18);
    EXPECT_TRUE(RunUntil([&] { return std::pair{wrapper_->GetCurrentStep(), wrapper_->GetCurrentAction()} != before; },
                         10s));
    EXPECT_EQ(events_.back(), "next_step/canvas/button");

    // Full screen: after 3 s without the pointer the bar goes, a movement over it brings it back.
    controls_->ToggleFullScreen();
    EXPECT_EQ(events_.back(), "enter/full_screen/button");
    RunFor(300ms);
    Move(Client().width / 2, Client().height / 2);
    ASSERT_TRUE(RunUntil([this] { return !controls_->GetBottomBar().IsVisible(); }, 6s));
    EXPECT_FALSE(IsBar(Pixel(Client().width / 2, Client().height - 1)));
    Move(Client().width / 2, Client().height - 1);
    EXPECT_TRUE(controls_->GetBottomBar().IsVisible());
    EXPECT_TRUE(IsBar(Pixel(5, Client().height - 1)));
    // Escape leaves with one event.
    events_.clear();
    Key(SDLK_ESCAPE);
    EXPECT_FALSE(controls_->IsFullScreen());
    EXPECT_EQ(events_, (std::vector<std::string>{"leave/full_screen/keyboard"}));
    RunFor(300ms);

    // Autoplay every 4 s from the menu steps on its own; a key stops it.
    const ControlRect client = Client();
    Click(client.width - 72 + 18, client.height - 18);
    ASSERT_EQ(events_.back(), "click/settings/button");
    const ControlRect menu = controls_->GetLayer().ControlAt(client.width - 54, client.height - 56 - 5)->GetRect();
    Click(menu.x + 10, menu.y + 2 * PopupList::kItemHeight + 10);
    EXPECT_EQ(events_.back(), "modify/auto_play/button");
    ASSERT_TRUE(wrapper_->IsAutoPlaying());
    // A step or one of its actions: the position moves on.
    const auto position = [this] { return std::pair{wrapper_->GetCurrentStep(), wrapper_->GetCurrentAction()}; };
    const auto stepped = position();
    EXPECT_TRUE(RunUntil([&] { return position() != stepped; }, 12s)) << "autoplay steps";
    Key(SDLK_RIGHT);
    EXPECT_FALSE(wrapper_->IsAutoPlaying());
    EXPECT_FALSE(controls_->GetAutoplay().IsRunning());
}

// No two buttons lie over each other, in the window and in full screen, whatever they show: a click
// always reaches the button under the pointer.
TEST_F(WindowControlsTest, NoTwoButtonsOverlapInTheWindowOrInFullScreen) {
    ASSERT_TRUE(RunUntil([this] { return controls_->IsRevealed(); }, 60s));
    for (const bool fullScreen : {false, true}) {
        if (fullScreen) controls_->ToggleFullScreen();
        RunFor(300ms);
        std::vector<const Control*> buttons;
        for (const Control* control : controls_->GetLayer().GetDrawOrder()) {
            if (dynamic_cast<const AlphaButton*>(control) != nullptr ||
                dynamic_cast<const BitmapButton*>(control) != nullptr) {
                buttons.push_back(control);
            }
        }
        // The step arrows, the bar's buttons, the thumb, three side and two overlay buttons.
        EXPECT_GE(buttons.size(), 10u);
        for (size_t i = 0; i < buttons.size(); ++i) {
            for (size_t j = i + 1; j < buttons.size(); ++j) {
                const ControlRect& a = buttons[i]->GetRect();
                const ControlRect& b = buttons[j]->GetRect();
                const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                                   b.y + b.height <= a.y;
                EXPECT_TRUE(apart) << (fullScreen ? "full screen: " : "window: ") << a.x << "," << a.y << " " << a.width
                                   << "x" << a.height << " over " << b.x << "," << b.y << " " << b.width << "x"
                                   << b.height;
            }
        }
    }
}

// The mute button silences the players and leaves the presentation's own volume alone: a muted
// run must not keep silence in the saved state for the next start.
TEST_F(WindowControlsTest, TheMuteButtonTellsThePlayersAndKeepsTheVolume) {
    info_.has_background_music = true;
    std::vector<bool> published;
    controls_->SetMuteListener([&published](bool muted) { published.push_back(muted); });
    ASSERT_TRUE(RunUntil([this] { return controls_->IsRevealed(); }, 60s));
    Click(18, Client().height - 18);
    EXPECT_TRUE(controls_->IsMuted());
    EXPECT_EQ(wrapper_->GetViewerApp().GetVolume(), 1.0f);
    Click(18, Client().height - 18);
    EXPECT_EQ(published, (std::vector<bool>{true, false}));
    EXPECT_EQ(wrapper_->GetViewerApp().GetVolume(), 1.0f);
}

// While the browser's sound pages load the splash stays, however ready the presentation is; their
// notice reveals it, and a page that never loads holds it back only until the time-out.
TEST_F(WindowControlsTest, RevealWaitsForTheSoundPages) {
    controls_->WaitForCacheLoaded(600000);
    RunFor(3s);
    EXPECT_FALSE(controls_->IsRevealed());
    controls_->OnCacheLoaded();
    EXPECT_TRUE(RunUntil([this] { return controls_->IsRevealed(); }, 60s));
}

TEST_F(WindowControlsTest, RevealGoesAheadWhenTheSoundPagesNeverLoad) {
    const auto start = std::chrono::steady_clock::now();
    controls_->WaitForCacheLoaded(4000);
    ASSERT_TRUE(RunUntil([this] { return controls_->IsRevealed(); }, 60s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 4000ms);
}

}  // namespace
}  // namespace talvo::host
