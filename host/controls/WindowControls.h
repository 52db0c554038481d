#pragma once
// The controls of the program's window and what they do: the bottom bar with the step arrows, the
// navigation bar and the full-screen, autoplay, voice-over and sound buttons; the side column
// (overview, zoom in, zoom out) that fades in at the right edge; the two overlay buttons (up a
// level, overview); the autoplay menu and toast; the spinner with its label; the splash until the
// presentation is ready. Layout in client coordinates, full screen with an auto-hiding bar, and the
// navigation keys, which the controls take before the canvas does (on key-down; Escape's key-up is
// swallowed too). A held step key steps at the canvas's pace, not at the system's key repeat: one
// step, one usage event and one navigation event each time.

#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "host/app/RunLoopTimers.h"
#include "host/app/ViewerAppWrapper.h"
#include "host/controls/AutoHider.h"
#include "host/controls/Autoplay.h"
#include "host/controls/ControlCompositor.h"
#include "host/controls/ControlLayer.h"
#include "host/controls/Controls.h"
#include "host/controls/ScreenFill.h"
#include "host/controls/SeekBar.h"
#include "host/info/PresentationInfo.h"
#include "viewer/input/StepKeyRepeat.h"

namespace talvo::host {

class WindowControls final : private SeekBarNavigation, private AutoplayNavigation {
public:
    static constexpr int32_t kSplashTimerId = 9000;
    static constexpr int32_t kSplashMs = 2000;
    static constexpr int32_t kOverlayHideTimerId = 11000;
    static constexpr int32_t kSpinnerTimerId = 10000;
    static constexpr int32_t kCacheWaitTimerId = 9001;
    static constexpr int32_t kStepKeyTimerId = 9002;

    WindowControls(SDL_Window* window, ViewerAppWrapper& wrapper, const PresentationInfo& info,
                   RunLoopTimers& timers, UsageEventSink usage);
    ~WindowControls() override;
    WindowControls(const WindowControls&) = delete;
    WindowControls& operator=(const WindowControls&) = delete;

    ControlLayer& GetLayer() { return layer_; }
    // Lays everything out for the window's current size.
    void Layout();
    // True when the controls took the event; the canvas must not see it then.
    bool HandleEvent(const SDL_Event& event);
    // After the document opened: the navigation bar, the position observers and the loading status.
    void OnDocumentOpened();
    void OnLoadingStatus(viewer::LoadingStatus status);
    void RevealContent();
    // The browser's sound pages are loading: the reveal waits for OnCacheLoaded, or for the
    // time-out (logged) when a page never finishes.
    void WaitForCacheLoaded(int32_t timeoutMs);
    void OnCacheLoaded();
    void StepNavigation(bool forward, const std::string& source);
    void StopAutoplay() { autoplay_.Stop(); }
    void ToggleFullScreen();
    void LeaveFullScreenByKey();
    void UpdateOverlayButtons(bool show);
    // The pointer moved over a page shown in place of the canvas (window coordinates): the bar's
    // strip, the side column and the overlay buttons follow it as over the canvas.
    void OnPageMouseMove(int32_t x, int32_t y) { OnMouseMove(x, y); }
    // Told whether the presentation's sounds are to be muted, each time the mute button is pressed.
    void SetMuteListener(std::function<void(bool muted)> listener) { muteListener_ = std::move(listener); }
    // Hears the height of the bar's band at the bottom of the window now and whenever it changes
    // (a shown video page leaves it free).
    void SetBarBandListener(std::function<void(int32_t pixels)> listener);
    [[nodiscard]] bool IsMuted() const { return muted_; }
    [[nodiscard]] bool IsFullScreen() const { return fullScreen_; }
    [[nodiscard]] bool IsRevealed() const { return revealed_; }
    Autoplay& GetAutoplay() { return autoplay_; }
    Panel& GetBottomBar() { return bottomBar_; }
    SeekBar& GetSeekBar() { return seekBar_; }
    // Draws the controls over the frame (the engine's context is current).
    void Composite(GLuint framebuffer, int32_t width, int32_t height);
    void ReleaseGraphics() { compositor_.Release(); }

private:
    // SeekBarNavigation.
    int32_t PositionCount() override { return wrapper_.GetNavigablePositionCount(); }
    int32_t CurrentIndex() override;
    void GoToIndex(int32_t index) override { wrapper_.GoToPosition(wrapper_.GetNavigablePathPosition(index)); }
    void LogNavigation(NavigationTrigger trigger) override { wrapper_.LogNavigation(trigger); }
    // AutoplayNavigation.
    void StartAutoPlay(int32_t ms) override { wrapper_.StartAutoPlay(ms); }
    void StartAutoPlayWithVoiceover() override { wrapper_.StartAutoPlayWithVoiceover(); }
    void StopAutoPlay() override { wrapper_.StopAutoPlay(); }
    bool IsAutoPlaying() override { return wrapper_.IsAutoPlaying(); }

    // A step key went down or up; true when it is one of the four.
    bool OnStepKey(const SDL_KeyboardEvent& key);
    // Steps again when the held key's next step is due, and waits for the one after.
    void ScheduleStepKeyRepeat();

    void UpdateStepArrows();
    void OnMouseMove(int32_t x, int32_t y);
    void OnBottomBarAutoHidden();
    void ToggleMute();
    [[nodiscard]] ControlRect ClientRect() const;
    [[nodiscard]] bool UsesVoiceOverButton() const { return info_.has_voice_over && !info_.IsEditionExport(); }

    SDL_Window* window_;
    ViewerAppWrapper& wrapper_;
    const PresentationInfo& info_;
    RunLoopTimers& timers_;
    UsageEventSink usage_;
    ControlLayer layer_;
    ControlCompositor compositor_;

    Panel bottomBar_{0x010101};
    BitmapButton previous_;
    BitmapButton next_;
    BitmapButton fullScreenButton_;
    BitmapButton intervalButton_;
    BitmapButton playButton_;
    BitmapButton muteButton_;
    std::unique_ptr<Spinner> spinner_;
    Label loadingLabel_{"Loading content...", true};
    SeekBar seekBar_;
    AlphaButton overviewSide_;
    AlphaButton zoomInSide_;
    AlphaButton zoomOutSide_;
    HoverFadeGroup sideColumn_;
    AlphaButton upOverlay_;
    AlphaButton overviewOverlay_;
    PopupList menu_;
    Notice toast_;
    std::unique_ptr<Picture> splash_;
    Autoplay autoplay_;
    std::unique_ptr<AutoHider> autoHider_;
    viewer::StepKeyRepeat stepKeys_;
    ScreenFill screenFill_{window_};
    std::function<void(bool)> muteListener_;
    std::function<void(int32_t)> barBandListener_;
    int32_t barBand_ = 0;

    bool fullScreen_ = false;
    bool overlayShown_ = false;
    bool overlayHoverAllowed_ = true;
    bool overlayTimerArmed_ = false;
    bool muted_ = false;
    bool uiReady_ = false;
    bool viewerReady_ = false;
    bool splashElapsed_ = false;
    // The embedded browser's sound pages; nothing to wait for unless WaitForCacheLoaded says so.
    bool cacheLoaded_ = true;
    bool revealed_ = false;
    int32_t lastX_ = -1;
    int32_t lastY_ = -1;
};

}  // namespace talvo::host
