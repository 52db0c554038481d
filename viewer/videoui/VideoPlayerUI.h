#pragma once
// The control overlay of an on-canvas video, a Dear ImGui panel in a UI context of its own: before
// the first start a dimmed screen with a large play button, afterwards a bar with play or pause,
// an optional mute button and a seek bar, which fades once the pointer rests. The owner draws the
// context's UI model over the video and asks for a canvas redraw when NeedsRedraw says so.

#include <array>
#include <functional>
#include <memory>

#include <glm/vec2.hpp>

#include "platform/Events.h"
#include "viewer/videoui/VideoOverlayLayout.h"
#include "viewer/videoui/VideoPlaybackController.h"

namespace talvo {
class IUIModel;
class UIContext;
class UIManager;
}  // namespace talvo
namespace talvo::render {
class IRenderImage;
}

namespace talvo::common {

class VideoPlayerUI {
public:
    // In order: play, pause, muted, unmuted, centre play; a null texture draws nothing.
    using Textures = std::array<render::IRenderImage*, 5>;
    // Told of the user's play (0), pause (1) and seek (2, at most once every 5 s).
    using ActionCallback = std::function<void(int code)>;

    VideoPlayerUI(UIManager& manager, glm::vec2 size, bool showMute, bool shading,
                  IVideoPlaybackController* controller, const Textures& textures, const VideoOverlayLayout& layout,
                  ActionCallback action = {});
    ~VideoPlayerUI();
    VideoPlayerUI(const VideoPlayerUI&) = delete;
    VideoPlayerUI& operator=(const VideoPlayerUI&) = delete;

    // Fades the controls by the time since the pointer last moved over the overlay.
    void Update(double now);
    void Render();
    bool HandleEvent(const platform::Event& event);
    IUIModel* GetUIModel() const;
    bool NeedsRedraw() const;
    void ClearNeedsRedraw();
    void SetLastActivityTime(double time);
    float GetOpacity() const;

private:
    class Panel;

    UIManager& manager_;
    UIContext* context_ = nullptr;
    std::unique_ptr<Panel> panel_;
};

}  // namespace talvo::common
