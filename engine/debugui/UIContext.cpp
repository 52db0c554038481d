/*
 * Wraps one Dear ImGui context for the debug UI. HandleEvent stores keyboard, mouse and text input
 * between frames and tells the caller whether the UI wants it. Render makes the context current,
 * builds a frame from the stored input, draws each visible registered element and the queued debug
 * texts, and copies the draw lists into the render system's UI model. Elements sit in an intrusive
 * list headed by the context, and each one's back pointer is set on register and cleared on
 * unregister or destruction.
 */
#include "engine/debugui/UIContext.h"

#include <imgui.h>

#include <cfloat>
#include <cstring>
#include <memory>

#include <glm/vec4.hpp>

#include "foundation/clock/Clock.h"
#include "engine/debugui/CurrentContext.h"
#include "engine/debugui/UIBase.h"
#include "engine/debugui/UIManager.h"
#include "foundation/host/HostInterface.h"
#include "platform/KeyCodes.h"

namespace talvo {
namespace {

// The same 16-bit indices and vertex layout let SubmitDrawData pass Dear ImGui's buffers to the
// model by reinterpret_cast.
static_assert(sizeof(ImDrawIdx) == 2, "the UI model takes 16-bit indices");
static_assert(sizeof(ImDrawVert) == sizeof(UIVertex) && offsetof(ImDrawVert, uv) == offsetof(UIVertex, u) &&
                  offsetof(ImDrawVert, col) == offsetof(UIVertex, color),
              "Dear ImGui's vertices are the UI model's vertices");

// Left and right Ctrl, Shift, Alt and Super: 256 + their usage ids 0xE0 to 0xE7.
constexpr int kLeftCtrl = 256 + 0xE0;
constexpr int kLeftShift = 256 + 0xE1;
constexpr int kLeftAlt = 256 + 0xE2;
constexpr int kLeftSuper = 256 + 0xE3;
// Each right-hand modifier sits four above its left one, e.g. right Shift is 256 + 0xE5 =
// kLeftShift + 4.
constexpr int kRightSideOffset = 4;

// Mouse button bits as events carry them; only these two are passed to Dear ImGui.
constexpr uint32_t kLeftButton = 1;
constexpr uint32_t kRightButton = 2;

// The text the host's clipboard gave last; Dear ImGui reads it until the next read.
std::string& ClipboardText() {
    static std::string text;
    return text;
}

const char* GetClipboardText(void*) {
    std::string& text = ClipboardText();
    std::shared_ptr<HostInterface> host = GetService<HostInterface>();
    // Dear ImGui keeps the returned pointer, so the text lives in a static string that the next
    // read replaces; with no host service it reads as empty.
    text = host ? host->GetClipboardData() : std::string();
    return text.c_str();
}

void SetClipboardText(void*, const char* text) {
    // Does nothing when no host service is registered.
    if (std::shared_ptr<HostInterface> host = GetService<HostInterface>()) host->SetClipboardData(text);
}

void MapKeys(ImGuiIO& io) {
    using namespace platform::keys;
    const struct {
        ImGuiKey key;
        int64_t code;
    } map[] = {
        {ImGuiKey_Tab, Tab},         {ImGuiKey_LeftArrow, Left},    {ImGuiKey_RightArrow, Right},
        {ImGuiKey_UpArrow, Up},      {ImGuiKey_DownArrow, Down},    {ImGuiKey_PageUp, PageUp},
        {ImGuiKey_PageDown, PageDown}, {ImGuiKey_Home, Home},       {ImGuiKey_End, End},
        {ImGuiKey_Insert, Insert},   {ImGuiKey_Delete, Delete},     {ImGuiKey_Backspace, Backspace},
        {ImGuiKey_Space, Space},     {ImGuiKey_Enter, Return},      {ImGuiKey_Escape, Escape},
        {ImGuiKey_A, 'a'},           {ImGuiKey_C, 'c'},             {ImGuiKey_V, 'v'},
        {ImGuiKey_X, 'x'},           {ImGuiKey_Y, 'y'},             {ImGuiKey_Z, 'z'},
    };
    // KeyMap tells which KeysDown slot each Dear ImGui key reads, and a code KeyIndex rejects
    // gives -1. The letters serve the editing shortcuts select all, copy, paste, cut, redo and
    // undo.
    for (const auto& entry : map) io.KeyMap[entry.key] = UIContext::KeyIndex(entry.code);
}

// Touches and gestures are not fed to Dear ImGui, but they are reported as taken whenever it wants
// the mouse.
bool IsTouchOrGesture(platform::EventType type) {
    using platform::EventType;
    switch (type) {
        case EventType::TouchBegin:
        case EventType::TouchEnd:
        case EventType::TouchMove:
        case EventType::Tap:
        case EventType::DoubleTap:
        case EventType::PanBegin:
        case EventType::PanEnd:
        case EventType::PanChange:
        case EventType::PinchBegin:
        case EventType::PinchEnd:
        case EventType::PinchChange:
        case EventType::RotateBegin:
        case EventType::RotateEnd:
        case EventType::RotateChange:
            return true;
        default:
            return false;
    }
}

}  // namespace

int UIContext::KeyIndex(int64_t keyCode) {
    // Codes with the HID bit map to 256 plus their low byte; other codes stand as they are. E.g. a
    // HID code with low byte 0xE0 gives 480 (kLeftCtrl). Any index outside 0 to kKeyCount - 1
    // gives -1.
    const int64_t index = (keyCode & platform::keys::kHidBit) != 0 ? 256 + (keyCode & 0xFF) : keyCode;
    return index >= 0 && index < kKeyCount ? static_cast<int>(index) : -1;
}

UIContext::UIContext(const std::string& iniPath, UIManager& manager)
    : manager_(manager), iniPath_(iniPath), lastFrameTime_(Clock::NowMs()) {
    // The previous context is saved and restored by hand; every context of this manager is built
    // on the manager's font atlas.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext(&manager.GetFontAtlas());
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // An empty path gives a null IniFilename, so no window settings are loaded or saved. Only
    // iniPath_'s c_str is kept, so the member must live as long as the context.
    io.IniFilename = iniPath_.empty() ? nullptr : iniPath_.c_str();
    MapKeys(io);
    io.GetClipboardTextFn = GetClipboardText;
    io.SetClipboardTextFn = SetClipboardText;
    ImGui::GetStyle().Alpha = 1.0f;
    // Without a render system there is no model, and SubmitDrawData does nothing.
    if (IRenderSystem* renderSystem = manager.GetRenderSystem()) model_ = renderSystem->CreateUIModel();
    ImGui::SetCurrentContext(previous);
}

UIContext::~UIContext() {
    // Dear ImGui saves the window settings while the context goes, and keeps the current context
    // unless it was this one (then none is current).
    ImGui::DestroyContext(context_);
    debugTexts_.clear();
    // Detaches every element still registered and clears its back pointer, so its later destructor
    // does not reach this context.
    while (elements_.IsLinked()) {
        auto* element = static_cast<gui::UIBase*>(elements_.next);
        element->context_ = nullptr;
        element->Unlink();
    }
    if (model_ != nullptr) {
        // The model is handed back only while the manager still has a render system.
        if (IRenderSystem* renderSystem = manager_.GetRenderSystem()) renderSystem->ReleaseUIModel(model_);
    }
}

void UIContext::SetDisplaySize(float width, float height) {
    // Each io access goes through this scope, since GetIO reads whichever context is current.
    detail::ScopedImGuiContext current(context_);
    ImGui::GetIO().DisplaySize = ImVec2(width, height);
}

glm::vec2 UIContext::GetDisplaySize() {
    detail::ScopedImGuiContext current(context_);
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    return {size.x, size.y};
}

void UIContext::SetScaleFactor(float scale) {
    detail::ScopedImGuiContext current(context_);
    // Used in SubmitDrawData to turn clip rectangles from display units into framebuffer pixels.
    ImGui::GetIO().DisplayFramebufferScale = ImVec2(scale, scale);
}

void UIContext::AddDebugText(glm::vec2 position, float size, const uint8_t colour[4], std::string text) {
    // Copies exactly four colour bytes; the text shows in the next Render only.
    DebugText entry{std::move(text), {colour[0], colour[1], colour[2], colour[3]}, size, position};
    debugTexts_.push_back(std::move(entry));
}

bool UIContext::HandleEvent(const platform::Event& event) {
    using platform::EventType;
    detail::ScopedImGuiContext current(context_);
    ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
        case EventType::TextInput:
            io.AddInputCharactersUTF8(event.text.text);
            // The Want flags come from the last frame and tell the caller whether the UI took the
            // event.
            return io.WantTextInput;
        case EventType::KeyDown:
            if (const int index = KeyIndex(event.key.keyCode); index >= 0) {
                keysHeld_.set(static_cast<size_t>(index));
                // The pressed bit survives KeyUp until the next frame, so a tap between two frames
                // still registers.
                keysPressed_.set(static_cast<size_t>(index));
            }
            return io.WantCaptureKeyboard;
        case EventType::KeyUp:
            if (const int index = KeyIndex(event.key.keyCode); index >= 0) keysHeld_.reset(static_cast<size_t>(index));
            return io.WantCaptureKeyboard;
        case EventType::MouseDown:
            // Buttons, like keys, keep a pressed bit until the next frame.
            buttonsHeld_ |= event.mouse.buttons;
            buttonsPressed_ |= event.mouse.buttons;
            return io.WantCaptureMouse;
        case EventType::MouseUp:
            buttonsHeld_ &= ~static_cast<uint32_t>(event.mouse.buttons);
            return io.WantCaptureMouse;
        case EventType::MouseMove:
            mouseX_ = event.mouse.x;
            mouseY_ = event.mouse.y;
            return io.WantCaptureMouse;
        case EventType::MouseEnter:
            mouseInside_ = true;
            return false;
        case EventType::MouseLeave:
            // Leaving drops held buttons, so a release outside the window does not leave one stuck
            // down.
            buttonsHeld_ = 0;
            mouseInside_ = false;
            return false;
        case EventType::MouseWheel:
            // Wheel steps are divided by five and summed until the next frame; two events of
            // wheelY 5 add 2.0.
            io.MouseWheel += static_cast<float>(event.mouse.wheelY) / 5.0f;
            return io.WantCaptureMouse;
        default:
            return IsTouchOrGesture(event.type) ? io.WantCaptureMouse : false;
    }
}

void UIContext::Render() {
    detail::ScopedImGuiContext current(context_);
    NewFrame();
    for (IntrusiveListNode* node = elements_.next; node != &elements_;) {
        auto* element = static_cast<gui::UIBase*>(node);
        node = node->next;  // an element may unregister itself while drawing
        if (element->IsVisible()) element->Draw();
    }
    if (!debugTexts_.empty()) DrawDebugTexts();
    // Closes the frame and builds the draw data that SubmitDrawData reads.
    ImGui::Render();
    SubmitDrawData();
}

void UIContext::NewFrame() {
    ImGuiIO& io = ImGui::GetIO();
    const double now = Clock::NowMs();
    const double delta = (now - lastFrameTime_) / 1000.0;
    // Seconds since the last frame, kept at least one microsecond so the step is always positive
    // even when two frames share a clock reading; frames 16.7 ms apart give 0.0167.
    io.DeltaTime = static_cast<float>(delta > 0.000001 ? delta : 0.000001);
    lastFrameTime_ = now;

    if (mouseInside_) {
        const uint32_t buttons = buttonsHeld_ | buttonsPressed_;
        // The event position is mapped through inputTransform_ into UI coordinates.
        const glm::vec4 position = inputTransform_ * glm::vec4(static_cast<float>(mouseX_), static_cast<float>(mouseY_), 0.0f, 1.0f);
        io.MousePos = ImVec2(position.x, position.y);
        io.MouseDown[0] = (buttons & kLeftButton) != 0;
        io.MouseDown[1] = (buttons & kRightButton) != 0;
    } else {
        // -FLT_MAX is Dear ImGui's mark for "no mouse position".
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        io.MouseDown[0] = false;
        io.MouseDown[1] = false;
    }

    const std::bitset<kKeyCount> down = keysHeld_ | keysPressed_;
    for (int i = 0; i < kKeyCount; ++i) io.KeysDown[i] = down[static_cast<size_t>(i)];
    // A modifier counts as down when either side is; the right key sits kRightSideOffset above the
    // left.
    auto either = [&down](int left) { return down[static_cast<size_t>(left)] || down[static_cast<size_t>(left + kRightSideOffset)]; };
    io.KeyCtrl = either(kLeftCtrl);
    io.KeyShift = either(kLeftShift);
    io.KeyAlt = either(kLeftAlt);
    io.KeySuper = either(kLeftSuper);

    // The pressed bits and wheel are reset only after NewFrame has read them.
    ImGui::NewFrame();

    // A press and release between two frames still shows as down for one frame.
    buttonsPressed_ = 0;
    io.MouseWheel = 0.0f;
    keysPressed_.reset();
}

void UIContext::DrawDebugTexts() {
    // A full-screen transparent layer that takes no input and saves no settings.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMouseInputs |
                                   ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
    // Placed before Begin: a new window sized inside Begin stays hidden for its first frame, and
    // the texts live for one frame only.
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::Begin("debug text ui", nullptr, flags);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    for (const DebugText& entry : debugTexts_) {
        const ImU32 colour = ImGui::ColorConvertFloat4ToU32(ImVec4(entry.colour[0] / 255.0f, entry.colour[1] / 255.0f,
                                                                   entry.colour[2] / 255.0f, entry.colour[3] / 255.0f));
        // Drawn straight into the window's draw list with the atlas's first font at the entry's
        // own size; colour bytes become 0 to 1, so 255, 128, 0, 255 gives 1, 0.502, 0, 1.
        drawList->AddText(ImGui::GetIO().Fonts->Fonts[0], entry.size, ImVec2(entry.position.x, entry.position.y), colour,
                          entry.text.c_str());
    }
    // Cleared, so each text lasts one frame; a caller must add it again every frame to keep it.
    debugTexts_.clear();
    ImGui::End();
}

void UIContext::SubmitDrawData() {
    if (model_ == nullptr) return;
    // Cleared before the draw-data check, so a frame without data submits nothing old.
    model_->Clear();
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return;
    uint32_t indexOffset = 0;
    uint32_t vertexOffset = 0;
    // Lists are appended one after another. Indices stay relative to their own list's vertices, so
    // baseVertex carries the list's start while firstIndex runs across all lists. E.g. list 0 with
    // 100 vertices and commands of 90 and 60 indices gives firstIndex 0 and 90 with baseVertex 0;
    // list 1's first command gets firstIndex 150 and baseVertex 100.
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        model_->AddVertices(static_cast<uint32_t>(list->VtxBuffer.Size),
                            reinterpret_cast<const UIVertex*>(list->VtxBuffer.Data));
        model_->AddIndices(static_cast<uint32_t>(list->IdxBuffer.Size), list->IdxBuffer.Data);
        for (const ImDrawCmd& command : list->CmdBuffer) {
            UIDrawCommand out;
            out.elementCount = command.ElemCount;
            out.firstIndex = indexOffset;
            out.baseVertex = vertexOffset;
            // Texture ids are taken to be render images; the 2D transform keeps its identity
            // defaults.
            out.texture = static_cast<render::IRenderImage*>(command.TextureId);
            const ImVec2 origin = data->DisplayPos;
            const ImVec2 scale = data->FramebufferScale;
            // ClipRect holds corners (x1, y1, x2, y2) in display units. E.g. (10, 20, 110, 70)
            // with origin 0 and scale 2 gives clipX 20, clipY 40, width 200 and height 100.
            out.clipX = static_cast<int32_t>((command.ClipRect.x - origin.x) * scale.x);
            out.clipY = static_cast<int32_t>((command.ClipRect.y - origin.y) * scale.y);
            out.clipWidth = static_cast<int32_t>((command.ClipRect.z - command.ClipRect.x) * scale.x);
            out.clipHeight = static_cast<int32_t>((command.ClipRect.w - command.ClipRect.y) * scale.y);
            model_->AddDrawCommands(1, &out);
            indexOffset += command.ElemCount;
        }
        vertexOffset += static_cast<uint32_t>(list->VtxBuffer.Size);
    }
}

void UIContext::Register(gui::UIBase& element) {
    // Registering the element that is already last changes nothing. Otherwise the element moves to
    // just before the head, which the drawing loop reaches last.
    if (elements_.prev == &element) return;
    element.MoveBefore(&elements_);
    element.context_ = this;
}

void UIContext::Unregister(gui::UIBase& element) {
    // Clearing the back pointer stops the element's destructor from unregistering a second time.
    element.Unlink();
    element.context_ = nullptr;
}

}  // namespace talvo
