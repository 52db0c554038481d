/*
 * Draws a video's control overlay with Dear ImGui. VideoPlayerUI creates a UIContext of its own
 * from the UIManager and builds a Panel on it, then forwards updates, rendering and events.
 * Panel::Update derives the controls' opacity from pointer activity. Panel::Draw shows the initial
 * screen while the controller is in its initial state; otherwise it shows the control bar while
 * the opacity is above 0. A change of opacity sets changed_, which NeedsRedraw reports until
 * ClearNeedsRedraw. User presses go to the controller and to the action callback as codes 0, 1 and
 * 2.
 */
#include "viewer/videoui/VideoPlayerUI.h"

#include <imgui.h>

#include <algorithm>

#include "engine/debugui/CurrentContext.h"
#include "engine/debugui/UIBase.h"
#include "engine/debugui/UIContext.h"
#include "engine/debugui/UIManager.h"

namespace talvo::common {

namespace {

// The overlay windows have no title bar, cannot be resized or scrolled, and ignore the wheel, so
// they keep the position and size set for them each frame.
constexpr ImGuiWindowFlags kOverlayFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

ImVec2 ToIm(glm::vec2 v) { return ImVec2(v.x, v.y); }

// A button drawn as its texture, fully see-through around it.
bool ImageButton(render::IRenderImage* texture, ImVec2 size, float alpha, float hoveredAlpha) {
    // Using the texture pointer as the ID scope keeps "#image" buttons with different textures
    // apart within one window.
    ImGui::PushID(texture);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The invisible button takes the click and advances the cursor. The image is then drawn over
    // the same rectangle, so a null texture still leaves a working but invisible button.
    const bool pressed = ImGui::InvisibleButton("#image", size);
    const float tint = ImGui::IsItemHovered() ? hoveredAlpha : alpha;
    if (texture != nullptr) {
        ImGui::GetWindowDrawList()->AddImage(static_cast<ImTextureID>(texture), origin,
                                             ImVec2(origin.x + size.x, origin.y + size.y), ImVec2(0, 0), ImVec2(1, 1),
                                             ImGui::GetColorU32(ImVec4(1, 1, 1, tint)));
    }
    ImGui::PopID();
    return pressed;
}

}  // namespace

class VideoPlayerUI::Panel final : public gui::UIBase {
public:
    Panel(UIContext& context, glm::vec2 size, bool showMute, bool shading, IVideoPlaybackController* controller,
          const Textures& textures, const VideoOverlayLayout& layout, ActionCallback action)
        : gui::UIBase(context), layout_(layout), textures_(textures), geometry_(LayOutOverlay(size, layout)),
          controller_(controller), showMute_(showMute), shading_(shading), action_(std::move(action)) {
        // The display size becomes the overlay size, so ImGui coordinates are overlay units and
        // match geometry_.
        visible_ = true;
        context.SetDisplaySize(size.x, size.y);
    }

    void Update(double now) {
        now_ = now;
        // Before the first start, the controls stay fully opaque and the pointer is not tracked,
        // so lastActivity_ is left unchanged.
        if (controller_->IsInInitialState()) {
            SetOpacity(1.0f);
            return;
        }
        // The pointer is read inside the panel's own ImGui context. Without a context it stays at
        // the origin.
        glm::vec2 pointer(0.0f);
        if (UIContext* context = GetContext(); context != nullptr) {
            detail::ScopedImGuiContext scoped(context->GetImGuiContext());
            pointer = {ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y};
        }
        const glm::vec2 bar = geometry_.barPosition;
        const glm::vec2 barEnd = bar + geometry_.barSize;
        // A half-open test: the bar's start edges count as over the bar, its end edges do not.
        const bool overBar = pointer.x >= bar.x && pointer.x < barEnd.x && pointer.y >= bar.y && pointer.y < barEnd.y;
        const bool inside = pointer.x >= 0.0f && pointer.x < geometry_.size.x && pointer.y >= 0.0f &&
                            pointer.y < geometry_.size.y;
        // A pointer resting on the bar keeps counting as activity, so the controls do not fade
        // under it. Elsewhere inside the overlay, only movement counts. For example, a pointer
        // still at (10, 10) above the bar lets the controls fade.
        if (overBar || (inside && pointer != lastPointer_)) lastActivity_ = now;
        lastPointer_ = pointer;
        // The playing flag goes to ControlsOpacity, which chooses between fading and staying.
        SetOpacity(ControlsOpacity(now - lastActivity_, controller_->IsPlaying()));
    }

    void Draw() override {
        // These three pushes cover both windows; the PopStyleVar(3) below must match them.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        if (controller_->IsInInitialState()) {
            DrawInitialScreen();
        } else if (opacity_ > 0.0f) {
            DrawControlBar();
        }
        ImGui::PopStyleVar(3);
    }

    void SetOpacity(float opacity) {
        // Only a real change marks changed_, so a steady opacity does not ask for a redraw every
        // frame.
        if (opacity == opacity_) return;
        opacity_ = opacity;
        changed_ = true;
    }

    double lastActivity_ = 0.0;
    float opacity_ = 1.0f;
    bool changed_ = false;

private:
    void DrawInitialScreen() {
        // Style.Alpha is shared by the context; the bar sets it to opacity_, so the initial screen
        // puts it back to 1.
        ImGui::GetStyle().Alpha = 1.0f;
        ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always, ImVec2(0, 0));
        ImGui::SetNextWindowSize(ToIm(geometry_.size), ImGuiCond_Always);
        ImGui::Begin("InitialStateOverlay", nullptr, kOverlayFlags | (shading_ ? 0 : ImGuiWindowFlags_NoBackground));
        // The dimming is the window background, set in the style to black at 0.4 alpha.
        if (shading_) ImGui::GetStyle().Colors[ImGuiCol_WindowBg] = ImVec4(0, 0, 0, 0.4f);
        bool pressed = false;
        if (controller_->IsOpen()) {
            ImGui::SetCursorPos(ToIm(geometry_.centreButton));
            pressed = ImageButton(textures_[4], ImVec2(layout_.centreWidth, layout_.centreHeight), 0.8f, 1.0f);
        }
        ImGui::SetCursorPos(ImVec2(0, 0));
        // The whole-area button is called first, so the || cannot skip it. A click anywhere on the
        // overlay starts playback, even where the centre button is not drawn.
        pressed = ImGui::InvisibleButton("##windowAreaButton", ToIm(geometry_.size)) || pressed;
        if (pressed && controller_->IsOpen()) {
            controller_->Play();
            if (action_) action_(0);
        }
        ImGui::End();
    }

    // Each caller pops exactly these four variables.
    void PushButtonStyle(float rounding) {
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, rounding);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    }

    void DrawControlBar() {
        ImGui::GetStyle().Alpha = opacity_;
        ImGui::SetNextWindowPos(ToIm(geometry_.barPosition), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ToIm(geometry_.barSize), ImGuiCond_Always);
        ImGui::Begin("Videoplayer", nullptr, kOverlayFlags | ImGuiWindowFlags_NoBackground);
        if (shading_) {
            const glm::vec2 size = geometry_.size;
            // The shade spans the full overlay width and sits below the bar's window, so the clip
            // rect is widened while it is drawn and then restored.
            ImGui::GetWindowDrawList()->PushClipRectFullScreen();
            // A vertical gradient from transparent at the top to alpha 153 of 255 at the bottom
            // edge of the overlay.
            ImGui::GetWindowDrawList()->AddRectFilledMultiColor(
                ImVec2(0, size.y - layout_.shadeHeight), ImVec2(size.x, size.y), IM_COL32(0, 0, 0, 0),
                IM_COL32(0, 0, 0, 0), IM_COL32(0, 0, 0, 153), IM_COL32(0, 0, 0, 153));
            ImGui::GetWindowDrawList()->PopClipRect();
        }

        // A rounding of half the button height gives pill-shaped ends.
        PushButtonStyle(layout_.buttonHeight / 2.0f);
        // Centres the buttons vertically: with the defaults, (40 − 32) / 2 = 4.
        ImGui::SetCursorPosY((layout_.barHeight - layout_.buttonHeight) / 2.0f);
        const ImVec2 playSize(layout_.playWidth, layout_.buttonHeight);
        if (controller_->IsPlaying()) {
            if (ImageButton(textures_[1], playSize, 1.0f, 1.0f)) {
                controller_->Pause();
                if (action_) action_(1);
            }
        } else if (ImageButton(textures_[0], playSize, 1.0f, 1.0f)) {
            // An ended video is rewound to 0 before Play.
            if (controller_->HasEnded()) controller_->SeekTo(0);
            controller_->Play();
            if (action_) action_(0);
        }
        ImGui::PopStyleVar(4);
        ImGui::SameLine();

        if (showMute_) {
            PushButtonStyle(layout_.buttonHeight / 2.0f);
            ImGui::SetCursorPosY((layout_.barHeight - layout_.muteHeight) / 2.0f);
            const float volume = controller_->GetVolume();
            // Texture 2 (muted) is shown at volume 0 or below, otherwise texture 3. A click sends
            // NextMuteVolume: 0.3 → 0 and 0 → 1. Mute reports no action code.
            if (ImageButton(textures_[volume <= 0.0f ? 2 : 3], ImVec2(layout_.muteWidth, layout_.muteHeight), 1.0f,
                            1.0f)) {
                controller_->SetVolume(NextMuteVolume(volume));
            }
            ImGui::PopStyleVar(4);
            ImGui::SameLine();
        }

        DrawSeekBar();
        ImGui::End();
    }

    void DrawSeekBar() {
        // The duration is read once and used both for the shown value and for the seek target.
        const int32_t duration = controller_->GetDuration();
        float value = SeekBarValue(controller_->GetPosition(), duration);
        // A width of −1 makes the slider fill the rest of the bar after the buttons.
        ImGui::PushItemWidth(-1.0f);
        // With the defaults, the slider starts at (40 − (0 + 4)) / 2 = 18.
        ImGui::SetCursorPosY((layout_.barHeight - (layout_.seekExtraHeight + 4.0f)) / 2.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 2.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, layout_.seekPadding));
        ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0.4f));
        ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(1, 1, 1, 0.4f));
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(1, 1, 1, 0.4f));
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(1, 1, 1, 0.4f));
        // An empty format string draws no text. The call returns true when the user drags the
        // value.
        const bool changed = ImGui::SliderFloat("##seekBar", &value, 0.0f, 1.0f, "");
        // The played part, brighter while the pointer is over the bar.
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        // The played fill covers the slider from its left edge to the value's share of its width.
        // For example, a 200-wide slider at 0.25 fills 50.
        const float played = min.x + (max.x - min.x) * std::clamp(value, 0.0f, 1.0f);
        ImGui::GetWindowDrawList()->AddRectFilled(min, ImVec2(played, max.y),
                                                  ImGui::GetColorU32(ImVec4(1, 1, 1, ImGui::IsItemHovered() ? 1.0f : 0.4f)),
                                                  25.0f);
        ImGui::PopStyleColor(4);
        ImGui::PopStyleVar(4);
        ImGui::PopItemWidth();
        if (changed) {
            // The target is duration × value: 60000 ms at 0.5 gives 30000. While the duration is
            // 0, every drag seeks to 0.
            controller_->SeekTo(static_cast<int32_t>(static_cast<float>(duration) * value));
            // A drag across many frames reports code 2 at most once every 5 s of now_. Because
            // lastSeekNotice_ starts at 0, no seek is reported until now_ passes 5.0.
            if (action_ && now_ > lastSeekNotice_ + 5.0) {
                action_(2);
                lastSeekNotice_ = now_;
            }
        }
        // Puts the cursor back at the top of the bar window.
        ImGui::SetCursorPosY(0.0f);
    }

    VideoOverlayLayout layout_;
    Textures textures_;
    VideoOverlayGeometry geometry_;
    IVideoPlaybackController* controller_;
    bool showMute_;
    bool shading_;
    ActionCallback action_;
    glm::vec2 lastPointer_{0.0f};
    double now_ = 0.0;
    double lastSeekNotice_ = 0.0;
};

VideoPlayerUI::VideoPlayerUI(UIManager& manager, glm::vec2 size, bool showMute, bool shading,
                             IVideoPlaybackController* controller, const Textures& textures,
                             const VideoOverlayLayout& layout, ActionCallback action)
    : manager_(manager), context_(manager.CreateContext()) {
    panel_ = std::make_unique<Panel>(*context_, size, showMute, shading, controller, textures, layout,
                                     std::move(action));
}

VideoPlayerUI::~VideoPlayerUI() {
    // The panel goes first, while the context it was built on still exists; then the context is
    // returned to the manager.
    panel_.reset();
    manager_.DestroyContext(context_);
}

void VideoPlayerUI::Update(double now) { panel_->Update(now); }
void VideoPlayerUI::Render() { context_->Render(); }
bool VideoPlayerUI::HandleEvent(const platform::Event& event) { return context_->HandleEvent(event); }
IUIModel* VideoPlayerUI::GetUIModel() const { return context_->GetUIModel(); }
// Only opacity changes set this flag.
bool VideoPlayerUI::NeedsRedraw() const { return panel_->changed_; }
void VideoPlayerUI::ClearNeedsRedraw() { panel_->changed_ = false; }
// Moves the fade's start, so the owner can bring the controls back or let them fade from a chosen
// time.
void VideoPlayerUI::SetLastActivityTime(double time) { panel_->lastActivity_ = time; }
float VideoPlayerUI::GetOpacity() const { return panel_->opacity_; }

}  // namespace talvo::common
