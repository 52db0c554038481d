// The engine with graphics on the OpenGL renderer, headless: a host's whole start-up and shutdown,
// and a debug UI window drawn through its UI model into a render context.

#include <gtest/gtest.h>
#include <imgui.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "render/gl/testing/GLFixture.h"
#include "foundation/config/EngineConfig.h"
#include "engine/Engine.h"
#include "engine/Foundation.h"
#include "engine/debugui/UIBase.h"
#include "engine/debugui/UIContext.h"
#include "foundation/testing/LogLines.h"
#include "foundation/http/IHTTPService.h"
#include "foundation/jobs/Operation.h"
#include "foundation/log/LogCapture.h"
#include "platform/GLDevice.h"
#include "platform/SDLRunLoop.h"
#include "platform/GLWindow.h"
#include "platform/Platform.h"
#include "foundation/testing/TempFolder.h"
#include "render/core/RenderSystemService.h"
#include "render/core/Renderer.h"
#include "render/models/UIModel.h"

namespace talvo::render {
namespace {

using log::LogCapture;
using log::LogLevel;
using test::Near;
using test::RGBA;

// A borderless window filled with the style's window colour, with one line of text.
struct Panel final : gui::UIBase {
    Panel() { visible_ = true; }  // on the engine's default context
    explicit Panel(UIContext& context) : UIBase(context) { visible_ = true; }
    // The fixed position and size cover pixels x 8..47 and y 8..39. The pixel checks in
    // `ADebugUIWindowReachesThePixels` test inside (9,38) and (46,10), below (9,41), and outside
    // (2,2).
    void Draw() override {
        ImGui::SetNextWindowPos(ImVec2(8, 8));
        ImGui::SetNextWindowSize(ImVec2(40, 32));
        ImGui::Begin("Panel", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::Text("WWW");
        ImGui::End();
    }
};

// `DrawUI` takes the model handle, so the context's model interface is unwrapped through its
// implementation.
UIModel* ModelOf(UIContext& context) { return UIModelImpl::FromInterface(context.GetUIModel())->GetHandle(); }

class EngineGraphicsTest : public ::testing::Test {
protected:
    // The config singleton is cleared so values from an earlier test cannot leak in. The render
    // system is registered before any test starts the engine.
    void SetUp() override {
        EngineConfig::Get().Clear();
        ASSERT_TRUE(platform::Init("talvo-tests"));
        folders.data_folder = folder.Path();
        params.foundation = folders;
        RegisterRenderSystem();
    }
    // Shuts down only what is still running, in reverse start order. This covers tests that
    // stopped early and tests that already shut down themselves.
    void TearDown() override {
        if (static_cast<Engine&>(engine).IsInitialized()) engine.Shutdown();
        if (Foundation::IsInitialized()) Foundation::Shutdown();
        platform::Shutdown();
    }

    // The process-wide engine is shared by every test, which is why `SetUp` and `TearDown` reset
    // it.
    IEngine& engine = Engine::Get();
    talvo::test::TempFolder folder;
    FoundationInitParams folders;
    EngineInitParams params;
};

TEST_F(EngineGraphicsTest, HostRunsFramesOnTheGLRendererAndShutsDownInReverseOrder) {
    SDL_Window* native = SDL_CreateWindow("talvo", 0, 0, 64, 48, SDL_WINDOW_OPENGL);
    ASSERT_NE(native, nullptr) << SDL_GetError();
    std::unique_ptr<platform::GLWindow> window = platform::CreateGLWindow(native);

    // `WriteFile` returns the file's full path, which the expected "Loading config file" log line
    // must contain.
    const std::string config = folder.WriteFile("talvo-viewer.json", R"({"viewer.navigation.fly_to_speed": 2.5})");
    params.config_file = Path(Root::AppData, "talvo-viewer.json");
    platform::SDLRunLoop loop;

    // Created before `Foundation::Init` so the captured log starts with the foundation's first
    // line.
    LogCapture capture;
    // The host starts the foundation itself, so `engine.Shutdown` leaves it running for the host
    // to stop.
    Foundation::Init(folders);
    ASSERT_TRUE(engine.Init(params, &loop));
    EXPECT_EQ(EngineConfig::Get().GetDouble("viewer.navigation.fly_to_speed"), 2.5);
    EXPECT_NE(GetHTTPService(), nullptr);
    ASSERT_TRUE(engine.InitGraphics(window.get(), {}, {}));
    RenderContext* screen = Renderer::Get().CreateRenderContextFromDesc(WindowContextDesc{window.get(), 64, 48, {}});
    ASSERT_NE(screen, nullptr);
    UIContext& ui = *engine.GetUIManager().GetDefaultContext();
    ui.SetDisplaySize(64, 48);
    Panel panel;
    EXPECT_EQ(panel.GetContext(), &ui);
    // Each frame: the device checked, scheduled work run by the host's loop, then drawing.
    int ran = 0;
    // Posted with delay 0, it runs on the first `RunOnce`. Over three frames it runs exactly once,
    // so `ran` ends at 1.
    GetEngineScheduler()->PostTask(MakeLambdaOperation([&ran] { ++ran; }), 0);
    for (int frame = 0; frame < 3; ++frame) {
        // Starts as `true` so the `EXPECT_FALSE` below proves `ValidateGraphicsDevice` wrote
        // `false`.
        bool recreated = true;
        ASSERT_TRUE(engine.ValidateGraphicsDevice(&recreated));
        EXPECT_FALSE(recreated);
        loop.RunOnce();
        Renderer::Get().BeginFrame();
        ui.Render();
        screen->Clear();
        screen->DrawUI(ModelOf(ui));
        Renderer::Get().EndFrame();
        screen->Present();
    }
    EXPECT_EQ(ran, 1);
    engine.Shutdown();
    EXPECT_EQ(GetEngineScheduler(), nullptr);
    EXPECT_EQ(GetHTTPService(), nullptr);
    // The host started the foundation, so the host stops it.
    EXPECT_TRUE(Foundation::IsInitialized());
    Foundation::Shutdown();
    // The GL window is detached before it and the native SDL window are destroyed.
    platform::DetachGLWindow(*window);
    window.reset();
    SDL_DestroyWindow(native);

    // The order shows shutdown reversing start-up: renderer inside graphics, graphics inside
    // engine, engine inside foundation.
    talvo::test::ExpectLines(capture.Messages(LogLevel::Info), {
        "======== Foundation init ========",
        "Foundation initialized.",
        "======== Engine init ========",
        "Loading config file from " + config,
        "JobSystem start",
        "JobSystem::Start initializing 1 workers",
        "Engine initialized.",
        "======== Engine::InitGraphics ========",
        "Created OpenGL context *",
        "Device description: *",
        "======== Renderer init ========",
        "Renderer initialized.",
        "======== Engine shutdown ========",
        "======== Engine::ShutdownGraphics ========",
        "======== Renderer shutdown ========",
        "Renderer shutdown complete.",
        "Shutting down OpenGL",
        "JobSystem stop",
        "Engine shutdown complete.",
        "======== Foundation shutdown ========",
        "Foundation shutdown complete.",
    });
    EXPECT_TRUE(capture.Messages(LogLevel::Error).empty()) << ::testing::PrintToString(capture.Messages(LogLevel::Error));
}

// Headless: no run loop, no native window, and an offscreen named 64x48 context whose pixels can
// be read back.
TEST_F(EngineGraphicsTest, ADebugUIWindowReachesThePixels) {
    ASSERT_TRUE(engine.Init(params, nullptr));
    ASSERT_TRUE(engine.InitGraphics(nullptr, {}, {}));
    RenderContext* target = Renderer::Get().CreateRenderContextNamed("ui", Size2i(64, 48), 0);
    ASSERT_NE(target, nullptr);
    UIContext& ui = *engine.GetUIManager().GetDefaultContext();
    ui.SetDisplaySize(64, 48);
    {
        // Style changes apply to whichever ImGui context is current, so the UI context's own is
        // selected and then unset. Green background and red text are easy to tell apart. No
        // rounding or border keeps the window's edge pixels pure.
        ImGui::SetCurrentContext(ui.GetImGuiContext());
        ImGuiStyle& style = ImGui::GetStyle();
        style.Colors[ImGuiCol_WindowBg] = ImVec4(0, 1, 0, 1);
        style.Colors[ImGuiCol_Text] = ImVec4(1, 0, 0, 1);
        style.WindowRounding = 0;
        style.WindowBorderSize = 0;
        ImGui::SetCurrentContext(nullptr);
    }
    Panel panel(ui);

    // The same picture before and after the device is lost and made again.
    for (bool loseDevice : {false, true}) {
        SCOPED_TRACE(loseDevice ? "after a device loss" : "first frame");
        if (loseDevice) {
            platform::GLDevice::Get().SimulateDeviceLoss();
            // Starts as `false` so the `ASSERT_TRUE` proves the loss was noticed and the device
            // rebuilt.
            bool recreated = false;
            ASSERT_TRUE(engine.ValidateGraphicsDevice(&recreated));
            ASSERT_TRUE(recreated);
        }
        Renderer::Get().BeginFrame();
        ui.Render();
        target->Clear();
        target->DrawUI(ModelOf(ui));
        Renderer::Get().EndFrame();
        std::vector<RGBA> pixels(64 * 48);
        target->ReadPixels(Rect2i(0, 0, 64, 48), pixels.data());
        // The buffer is row-major: pixel (x, y) sits at `y * 64 + x`.
        auto at = [&pixels](int x, int y) { return pixels[static_cast<size_t>(y) * 64 + x]; };

        EXPECT_TRUE(Near(at(2, 2), 0, 0, 0, 0));   // outside the window: the clear colour
        EXPECT_TRUE(Near(at(60, 44), 0, 0, 0, 0));
        EXPECT_TRUE(Near(at(9, 38), 0, 1, 0, 1));  // the window's background
        EXPECT_TRUE(Near(at(46, 10), 0, 1, 0, 1));
        EXPECT_TRUE(Near(at(9, 41), 0, 0, 0, 0));  // just below it
        // The text's glyphs come from the font texture: some pixels of its line are red.
        int red = 0;
        // Scans a box inside the window where the text line falls, counting pixels red enough and
        // not green.
        for (int y = 12; y < 26; ++y) {
            for (int x = 14; x < 40; ++x) red += at(x, y).r > 128 && at(x, y).g < 128;
        }
        EXPECT_GT(red, 10);
    }
}

}  // namespace
}  // namespace talvo::render
