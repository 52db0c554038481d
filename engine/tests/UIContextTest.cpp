// Debug UI contexts: input, frames, draw data, settings file and the manager's contexts, with a
// recording render system.

#include "engine/debugui/UIContext.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <string>
#include <vector>

#include "engine/testing/FakeRenderSystem.h"
#include "engine/debugui/CurrentContext.h"
#include "engine/debugui/DebugUIStyle.h"
#include "engine/debugui/UIBase.h"
#include "engine/debugui/UIManager.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/host/HostInterface.h"
#include "foundation/log/LogCapture.h"
#include "platform/KeyCodes.h"
#include "platform/Platform.h"
#include "foundation/testing/TempFolder.h"

namespace talvo {
namespace {

using log::LogCapture;
using log::LogLevel;
using platform::Event;
using platform::EventType;
using test::FakeRenderSystem;

// Zero-initialized event with only the type and the key code set.
Event KeyEvent(EventType type, int64_t code) {
    Event event{};
    event.type = type;
    event.key.keyCode = code;
    return event;
}

// Zero-initialized mouse event; any field not given stays zero.
Event MouseEvent(EventType type, int32_t x = 0, int32_t y = 0, uint8_t buttons = 0, int32_t wheelY = 0) {
    Event event{};
    event.type = type;
    event.mouse.x = x;
    event.mouse.y = y;
    event.mouse.buttons = buttons;
    event.mouse.wheelY = wheelY;
    return event;
}

// A panel that draws one window and records that it was drawn.
struct Window final : gui::UIBase {
    // Construction registers the panel with the context; the draw-order test relies on this.
    Window(UIContext& context, std::string name, std::vector<std::string>* drawn = nullptr)
        : UIBase(context), name(std::move(name)), drawn(drawn) {
        visible_ = true;
    }
    void Draw() override {
        if (drawn) drawn->push_back(name);
        // FirstUseEver lets a saved or later position win over these defaults, which the settings
        // test depends on.
        ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(100, 60), ImGuiCond_FirstUseEver);
        ImGui::Begin(name.c_str());
        ImGui::Text("%s", name.c_str());
        ImGui::End();
    }
    void SetVisible(bool visible) { visible_ = visible; }
    std::string name;
    std::vector<std::string>* drawn;
};

// Each test gets a file system rooted in a temp folder, so imgui.ini lands there, and a manager
// whose default context is 320 by 240.
class UIContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        FoundationInitParams folders;
        folders.data_folder = folder.Path();
        FileSystem::Get().Init(folders);
        // Init makes the default context, its UI model (Model(0)) and the one font image in the
        // fake.
        manager.Init(renderer);
        context = manager.GetDefaultContext();
        ASSERT_NE(context, nullptr);
        context->SetDisplaySize(320, 240);
    }
    void TearDown() override { manager.Shutdown(); }

    ImGuiIO& IO() {
        // ImGui::GetIO reads the current context, so this context is made current first.
        ImGui::SetCurrentContext(context->GetImGuiContext());
        return ImGui::GetIO();
    }
    // Maps the platform code to its KeysDown slot; callers pass only codes that have a slot,
    // because -1 would index outside the array.
    bool KeyDown(int64_t code) { return IO().KeysDown[UIContext::KeyIndex(code)]; }

    test::TempFolder folder;
    FakeRenderSystem renderer;
    UIManager manager;
    UIContext* context = nullptr;
};

TEST_F(UIContextTest, KeyBitsFollowThePlatformKeyCodes) {
    // Plain characters keep their code as their index, e.g. 'a' is 97; special keys sit at higher
    // slots within the 512.
    EXPECT_EQ(UIContext::KeyIndex('a'), 97);
    EXPECT_EQ(UIContext::KeyIndex(platform::keys::Left), 336);
    EXPECT_EQ(UIContext::KeyIndex(platform::keys::LeftControl), 480);
    EXPECT_EQ(UIContext::KeyIndex(0x20AC), -1);  // a character beyond the 512 bits
    {
        detail::ScopedImGuiContext current(context->GetImGuiContext());
        const ImGuiIO& io = ImGui::GetIO();
        EXPECT_EQ(io.KeyMap[ImGuiKey_LeftArrow], 336);
        EXPECT_EQ(io.KeyMap[ImGuiKey_PageDown], 334);
        EXPECT_EQ(io.KeyMap[ImGuiKey_Delete], 127);
        EXPECT_EQ(io.KeyMap[ImGuiKey_Z], 122);
        EXPECT_EQ(io.KeyMap[ImGuiKey_KeyPadEnter], -1);
    }
    // An event whose key has no bit changes nothing.
    context->HandleEvent(KeyEvent(EventType::KeyDown, 0x20AC));
    // A frame is rendered so that any change would show in KeysDown.
    context->Render();
    for (bool down : IO().KeysDown) EXPECT_FALSE(down);
}

TEST_F(UIContextTest, AKeyTappedBetweenFramesIsDownForOneFrame) {
    // Down and up both arrive before any frame, yet the press still shows for the next frame and
    // is released on the one after.
    context->HandleEvent(KeyEvent(EventType::KeyDown, 'c'));
    context->HandleEvent(KeyEvent(EventType::KeyUp, 'c'));
    context->Render();
    EXPECT_TRUE(KeyDown('c'));
    context->Render();
    EXPECT_FALSE(KeyDown('c'));

    // A held key stays down until it is released.
    context->HandleEvent(KeyEvent(EventType::KeyDown, platform::keys::Home));
    context->Render();
    context->Render();
    EXPECT_TRUE(KeyDown(platform::keys::Home));
    context->HandleEvent(KeyEvent(EventType::KeyUp, platform::keys::Home));
    context->Render();
    EXPECT_FALSE(KeyDown(platform::keys::Home));
}

TEST_F(UIContextTest, ModifiersOfEitherSideSetDearImGuisFlags) {
    // The eight codes cover the left and right side of each modifier; both sides must set the same
    // flag, and releasing must clear it.
    const struct {
        int64_t code;
        bool ImGuiIO::*flag;
    } cases[] = {
        {platform::keys::kHidBit | 0xE0, &ImGuiIO::KeyCtrl},  {platform::keys::kHidBit | 0xE4, &ImGuiIO::KeyCtrl},
        {platform::keys::kHidBit | 0xE1, &ImGuiIO::KeyShift}, {platform::keys::kHidBit | 0xE5, &ImGuiIO::KeyShift},
        {platform::keys::kHidBit | 0xE2, &ImGuiIO::KeyAlt},   {platform::keys::kHidBit | 0xE6, &ImGuiIO::KeyAlt},
        {platform::keys::kHidBit | 0xE3, &ImGuiIO::KeySuper}, {platform::keys::kHidBit | 0xE7, &ImGuiIO::KeySuper},
    };
    for (const auto& each : cases) {
        context->HandleEvent(KeyEvent(EventType::KeyDown, each.code));
        context->Render();
        // The pointer-to-member picks each case's flag; on failure the code is printed in hex.
        EXPECT_TRUE(IO().*each.flag) << std::hex << each.code;
        context->HandleEvent(KeyEvent(EventType::KeyUp, each.code));
        context->Render();
        EXPECT_FALSE(IO().*each.flag) << std::hex << each.code;
    }
}

TEST_F(UIContextTest, MouseStateReachesTheFrame) {
    context->HandleEvent(MouseEvent(EventType::MouseEnter));
    context->HandleEvent(MouseEvent(EventType::MouseMove, 30, 40));
    context->HandleEvent(MouseEvent(EventType::MouseDown, 0, 0, platform::kMouseButtonRight));
    context->HandleEvent(MouseEvent(EventType::MouseUp, 0, 0, platform::kMouseButtonRight));
    context->HandleEvent(MouseEvent(EventType::MouseWheel, 0, 0, 0, 120));
    // 120 wheel units give 24, a division by 5, and the value is in IO before any frame runs.
    EXPECT_FLOAT_EQ(IO().MouseWheel, 24.0f);
    context->Render();
    EXPECT_EQ(IO().MousePos.x, 30.0f);
    EXPECT_EQ(IO().MousePos.y, 40.0f);
    EXPECT_TRUE(IO().MouseDown[1]);  // a click between frames shows for one frame
    // The frame uses up the wheel, so it reads 0 afterwards.
    EXPECT_EQ(IO().MouseWheel, 0.0f);
    context->Render();
    EXPECT_FALSE(IO().MouseDown[1]);

    // The input transform moves the position: scale 2, then translation (5, -3).
    glm::mat4 transform(2.0f);
    transform[3] = glm::vec4(5.0f, -3.0f, 0.0f, 1.0f);
    context->SetInputTransform(transform);
    context->HandleEvent(MouseEvent(EventType::MouseDown, 0, 0, platform::kMouseButtonLeft));
    context->Render();
    // The last position set, (30, 40), goes through the transform: 30*2+5 = 65 and 40*2-3 = 77;
    // the mouse-down event's own (0, 0) does not replace it.
    EXPECT_EQ(IO().MousePos.x, 65.0f);
    EXPECT_EQ(IO().MousePos.y, 77.0f);
    EXPECT_TRUE(IO().MouseDown[0]);

    // Leaving drops the held buttons and the position.
    context->HandleEvent(MouseEvent(EventType::MouseLeave));
    context->Render();
    EXPECT_FALSE(IO().MouseDown[0]);
    // -FLT_MAX is Dear ImGui's value for no mouse position.
    EXPECT_EQ(IO().MousePos.x, -FLT_MAX);
    context->HandleEvent(MouseEvent(EventType::MouseEnter));
    context->Render();
    // Entering again does not bring back the button dropped on leaving.
    EXPECT_FALSE(IO().MouseDown[0]);
}

TEST_F(UIContextTest, EventsAreClaimedWhenDearImGuiWantsThem) {
    Window window(*context, "Panel");
    const Event events[] = {MouseEvent(EventType::MouseMove, 20, 20), MouseEvent(EventType::MouseDown, 20, 20, 1),
                            MouseEvent(EventType::MouseWheel, 20, 20, 0, 120), MouseEvent(EventType::PinchChange),
                            MouseEvent(EventType::Tap)};
    // Nothing under the mouse yet: nothing is claimed.
    for (const Event& event : events) EXPECT_FALSE(context->HandleEvent(event)) << static_cast<int>(event.type);
    context->HandleEvent(MouseEvent(EventType::MouseUp, 20, 20, 1));
    context->HandleEvent(MouseEvent(EventType::MouseEnter));
    context->HandleEvent(MouseEvent(EventType::MouseMove, 20, 20));
    context->Render();
    // The first frame creates the window, so only the second can find it under the mouse at (20,
    // 20).
    context->Render();
    for (const Event& event : events) EXPECT_TRUE(context->HandleEvent(event)) << static_cast<int>(event.type);
    // Enter, an unknown event type and a key with no focused text field are not claimed, even with
    // the mouse over a window.
    EXPECT_FALSE(context->HandleEvent(MouseEvent(EventType::MouseEnter)));
    EXPECT_FALSE(context->HandleEvent(MouseEvent(static_cast<EventType>(0x999))));
    EXPECT_FALSE(context->HandleEvent(KeyEvent(EventType::KeyDown, 'a')));  // no text field has focus
}

TEST_F(UIContextTest, DrawDataReachesTheUIModel) {
    Window first(*context, "First");
    Window second(*context, "Second");
    // Scale 2 doubles the clip rectangles checked below.
    context->SetScaleFactor(2.0f);
    context->Render();

    // Model 0 belongs to the default context, made by manager.Init.
    const test::RecordedUIModel& model = renderer.Model(0);
    ASSERT_EQ(context->GetUIModel(), &model);
    detail::ScopedImGuiContext current(context->GetImGuiContext());
    const ImDrawData* data = ImGui::GetDrawData();
    ASSERT_EQ(data->CmdListsCount, 2);
    EXPECT_EQ(model.vertices.size(), static_cast<size_t>(data->TotalVtxCount));
    EXPECT_EQ(model.indices.size(), static_cast<size_t>(data->TotalIdxCount));

    uint32_t elements = 0;
    size_t command = 0;
    uint32_t vertices = 0;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        for (const ImDrawCmd& source : list->CmdBuffer) {
            ASSERT_LT(command, model.commands.size());
            const UIDrawCommand& out = model.commands[command++];
            EXPECT_EQ(out.elementCount, source.ElemCount);
            // firstIndex runs on across all lists while baseVertex steps by each list's vertex
            // count, so every list's data sits in one model. Example: a first list of 40 vertices
            // gives the second list's commands a baseVertex of 40.
            EXPECT_EQ(out.firstIndex, elements);
            EXPECT_EQ(out.baseVertex, vertices);
            EXPECT_EQ(out.texture, manager.GetFontTexture());
            EXPECT_EQ(out.clipX, static_cast<int32_t>(source.ClipRect.x * 2));
            EXPECT_EQ(out.clipWidth, static_cast<int32_t>((source.ClipRect.z - source.ClipRect.x) * 2));
            EXPECT_EQ(out.clipHeight, static_cast<int32_t>((source.ClipRect.w - source.ClipRect.y) * 2));
            // An identity transform: a and d are 1 and the other four terms are 0.
            EXPECT_EQ(out.a, 1.0);
            EXPECT_EQ(out.d, 1.0);
            EXPECT_EQ(out.b + out.c + out.tx + out.ty, 0.0);
            elements += source.ElemCount;
        }
        vertices += static_cast<uint32_t>(list->VtxBuffer.Size);
    }
    EXPECT_EQ(command, model.commands.size());
    // One Clear per rendered frame, run before the new data was added.
    EXPECT_EQ(model.clears, 1);
}

TEST_F(UIContextTest, VisibleElementsDrawInRegistrationOrder) {
    std::vector<std::string> drawn;
    Window a(*context, "A", &drawn);
    Window b(*context, "B", &drawn);
    Window c(*context, "C", &drawn);
    // A hidden element stays registered but is skipped when drawing.
    b.SetVisible(false);
    context->Register(a);  // moves A to the end
    context->Register(a);  // already last: stays
    context->Render();
    EXPECT_EQ(drawn, (std::vector<std::string>{"C", "A"}));
    drawn.clear();
    // Unregistering takes C out of the draw order at once.
    context->Unregister(c);
    context->Render();
    EXPECT_EQ(drawn, (std::vector<std::string>{"A"}));
}

TEST_F(UIContextTest, DebugTextsAreDrawnForOneFrame) {
    context->Render();
    // With nothing registered, the frame sends no draw commands.
    EXPECT_TRUE(renderer.Model(0).commands.empty());
    const uint8_t red[4] = {255, 0, 0, 255};
    // Queued for the next frame only: at (4, 4), size 13, opaque red.
    context->AddDebugText({4, 4}, 13.0f, red, "fps 60");
    context->Render();
    const test::RecordedUIModel& model = renderer.Model(0);
    ASSERT_FALSE(model.commands.empty());
    ASSERT_FALSE(model.vertices.empty());
    EXPECT_EQ(model.vertices[0].color, 0xFF0000FFu);  // ImGui packs ABGR: opaque red
    context->Render();
    // One frame later the text is gone, and the model was cleared again.
    EXPECT_TRUE(renderer.Model(0).commands.empty());
}

TEST_F(UIContextTest, WindowSettingsAreKeptInTheSettingsFile) {
    // The ini file lives in the data folder handed to the file system in SetUp.
    EXPECT_EQ(manager.GetIniPath(), folder.File("imgui.ini"));
    {
        Window window(*context, "Kept");
        // The window must have existed in a frame before SetWindowPos can find it by name.
        context->Render();
        ImGui::SetCurrentContext(context->GetImGuiContext());
        ImGui::SetWindowPos("Kept", ImVec2(40, 30));
        context->Render();
    }
    manager.Shutdown();  // the contexts save their settings as they go
    const std::string saved = folder.ReadFile("imgui.ini");
    // Dear ImGui writes the window's section with the position as it was set.
    EXPECT_NE(saved.find("[Window][Kept]\nPos=40,30"), std::string::npos) << saved;

    // A new Init reads the file back, so the window starts at x 40 instead of the FirstUseEver
    // default of 10.
    manager.Init(renderer);
    context = manager.GetDefaultContext();
    context->SetDisplaySize(320, 240);
    Window again(*context, "Kept");
    context->Render();
    ImGui::SetCurrentContext(context->GetImGuiContext());
    EXPECT_EQ(ImGui::FindWindowByName("Kept")->Pos.x, 40.0f);
}

TEST_F(UIContextTest, TheManagerOwnsItsContexts) {
    UIContext* other = manager.CreateContext();
    UIManager stranger;
    LogCapture capture;
    // Null is ignored without a warning, the default context is refused, and a pointer the manager
    // never made is reported as unknown.
    manager.DestroyContext(nullptr);
    manager.DestroyContext(context);
    manager.DestroyContext(reinterpret_cast<UIContext*>(&stranger));
    EXPECT_EQ(capture.Messages(LogLevel::Warn),
              (std::vector<std::string>{"UIManager::DestroyContext: default context cannot be destroyed",
                                        "UIManager::DestroyContext: unknown context"}));
    // Both contexts still have their models: the default one and other.
    EXPECT_EQ(renderer.models.size(), 2u);

    // An element outlives its context: it is only unlinked, and its own end unregisters nothing.
    auto element = std::make_unique<Window>(*other, "Orphan");
    // Destroying the context releases its UI model and unlinks the element.
    manager.DestroyContext(other);
    EXPECT_EQ(renderer.models.size(), 1u);
    EXPECT_EQ(element->GetContext(), nullptr);
    EXPECT_FALSE(element->IsLinked());
    element.reset();

    manager.Shutdown();
    EXPECT_EQ(manager.GetDefaultContext(), nullptr);
    // Shutdown releases the remaining model and the font texture.
    EXPECT_TRUE(renderer.models.empty());
    EXPECT_TRUE(renderer.images.empty());
}

TEST_F(UIContextTest, TheFontTextureIsMadeAgainAfterADeviceReset) {
    ASSERT_EQ(renderer.images.size(), 1u);
    const FakeRenderSystem::Image& font = FakeRenderSystem::ImageOf(manager.GetFontTexture());
    EXPECT_EQ(font.name, "ImGui_Font");
    EXPECT_EQ(font.format, 3);
    EXPECT_EQ(font.flags, 0);
    // Every channel carries the atlas's coverage.
    unsigned char* alpha = nullptr;
    int width = 0, height = 0;
    manager.GetFontAtlas().GetTexDataAsAlpha8(&alpha, &width, &height);
    ASSERT_EQ(font.width, width);
    ASSERT_EQ(font.height, height);
    size_t covered = 0;
    for (size_t i = 0; i < font.pixels.size(); ++i) {
        // Each 32-bit pixel repeats the atlas's 8-bit coverage in all four bytes: a coverage of
        // 0x80 gives 0x80808080.
        ASSERT_EQ(font.pixels[i], 0x01010101u * alpha[i]);
        covered += alpha[i] != 0;
    }
    // Some non-zero coverage shows the atlas holds glyphs and not a blank texture.
    EXPECT_GT(covered, 0u);

    Window window(*context, "Panel");
    context->Render();
    const render::IRenderImage* before = manager.GetFontTexture();
    // Recreating empties the model and releases and remakes the font texture; the fake never
    // reuses an address, so the new handle differs.
    manager.RecreateDeviceObjects();
    EXPECT_TRUE(renderer.Model(0).commands.empty());
    ASSERT_EQ(renderer.images.size(), 1u);
    EXPECT_NE(manager.GetFontTexture(), before);
    // The atlas's TexID follows the new texture, so later draw commands point at it.
    EXPECT_EQ(manager.GetFontAtlas().TexID, static_cast<ImTextureID>(manager.GetFontTexture()));
    EXPECT_EQ(FakeRenderSystem::ImageOf(manager.GetFontTexture()).name, "ImGui_Font");
}

TEST_F(UIContextTest, TheDebugStyleAndOtherContextsStayApart) {
    UIContext* other = manager.CreateContext();
    // Applying the style switches to the given context and then restores whichever context was
    // current, here none.
    ApplyDebugUIStyle(*context);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);  // the previous context is back
    ImGui::SetCurrentContext(context->GetImGuiContext());
    EXPECT_EQ(ImGui::GetStyle().WindowRounding, 5.0f);
    EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_CheckMark].z, 0.92f);
    EXPECT_EQ(ImGui::GetStyle().Alpha, 1.0f);
    ImGui::SetCurrentContext(other->GetImGuiContext());
    // Style is kept per context, so the other context keeps a different rounding.
    EXPECT_NE(ImGui::GetStyle().WindowRounding, 5.0f);
    ImGui::SetCurrentContext(nullptr);
}

TEST_F(UIContextTest, TheClipboardIsTheHostsClipboard) {
    // The host interface supplies the clipboard and the fixture does not start the platform, so
    // this test starts it and shuts it down.
    ASSERT_TRUE(platform::Init("talvo-tests"));
    {
        detail::ScopedImGuiContext current(context->GetImGuiContext());
        // Text set through ImGui reaches the host, and text set by the host reaches ImGui.
        ImGui::SetClipboardText("from the panel");
        EXPECT_EQ(platform::GetHostInterface()->GetClipboardData(), "from the panel");
        platform::GetHostInterface()->SetClipboardData("from the host");
        EXPECT_STREQ(ImGui::GetClipboardText(), "from the host");
    }
    platform::Shutdown();
}

}  // namespace
}  // namespace talvo
