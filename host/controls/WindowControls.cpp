/*
 * Builds and runs the window's controls over the presentation canvas. All controls sit in one
 * layer, ordered by z, and layer_ routes pointer input to them while compositor_ draws them. The
 * class also serves as the seek bar's navigation and as autoplay's host, wiring clicks to the
 * viewer wrapper and to usage events. Content is revealed only once the splash timer has run, the
 * viewer reports loading and any awaited cache is in. Full screen, an auto-hiding bar, step-key
 * repeat and overlay hover state are kept here; Layout recomputes every rectangle from the
 * window's size.
 */
#include "host/controls/WindowControls.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "foundation/log/Log.h"
#include "host/controls/Pictures.h"

namespace talvo::host {

namespace {

// The inks are 24-bit colour values for the button pictures; kBarHeight is the bottom bar's height
// and kButton the side of a square bar button, both in client pixels.
constexpr uint32_t kInk = 0xE3E3E6;
constexpr uint32_t kHoverInk = 0x0094FA;
constexpr uint32_t kDisabledInk = 0x555555;
constexpr int32_t kBarHeight = 47;
constexpr int32_t kButton = 36;

// The steady clock keeps step-key timing independent of wall-clock changes.
double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool IsForwardStepKey(SDL_Keycode key) { return key == SDLK_PAGEDOWN || key == SDLK_RIGHT; }
bool IsBackwardStepKey(SDL_Keycode key) { return key == SDLK_PAGEUP || key == SDLK_LEFT; }

// Normal, hovered, disabled; the toggled looks with `toggled` pictures.
std::array<Painter, 6> Looks(const std::function<Painter(uint32_t)>& normal,
                             const std::function<Painter(uint32_t)>& toggled = nullptr) {
    // Slots 3 and 4 stay empty when no toggled pictures are given; slot 5 is always empty.
    return {normal(kInk),
            normal(kHoverInk),
            normal(kDisabledInk),
            toggled ? toggled(kInk) : nullptr,
            toggled ? toggled(kHoverInk) : nullptr,
            nullptr};
}

}  // namespace

// seekBar_ gets this object as its navigation and a bar offset of 36, one button height.
WindowControls::WindowControls(SDL_Window* window, ViewerAppWrapper& wrapper, const PresentationInfo& info,
                               RunLoopTimers& timers, UsageEventSink usage)
    : window_(window),
      wrapper_(wrapper),
      info_(info),
      timers_(timers),
      usage_(std::move(usage)),
      previous_(Looks([](uint32_t ink) { return pictures::StepArrow(false, ink); })),
      next_(Looks([](uint32_t ink) { return pictures::StepArrow(true, ink); })),
      fullScreenButton_(Looks([](uint32_t ink) { return pictures::FullScreen(false, ink); },
                              [](uint32_t ink) { return pictures::FullScreen(true, ink); })),
      intervalButton_(Looks([](uint32_t ink) { return pictures::Clock(ink); })),
      playButton_(Looks([](uint32_t ink) { return pictures::Play(false, ink); },
                        [](uint32_t ink) { return pictures::Play(true, ink); })),
      muteButton_(Looks([](uint32_t ink) { return pictures::Sound(false, ink); },
                        [](uint32_t ink) { return pictures::Sound(true, ink); })),
      seekBar_(*this, 36),
      overviewSide_(32, 32, 0, pictures::RoundButton('o')),
      zoomInSide_(32, 32, 0, pictures::RoundButton('+')),
      zoomOutSide_(32, 32, 0, pictures::RoundButton('-')),
      sideColumn_(timers, 153),
      upOverlay_(32, 32, 0, pictures::RoundButton('^'), 255, 153),
      overviewOverlay_(32, 32, 0, pictures::RoundButton('o'), 255, 153),
      toast_(timers),
      autoplay_(*this, usage_, [this](const std::string& text) { toast_.ShowText(text); },
                [this](bool on) { playButton_.SetToggled(on); }) {
    // Created before the z loop, which takes its pointer.
    spinner_ = std::make_unique<Spinner>(timers_, kSpinnerTimerId, true);
    // Bottom to top: bar, its buttons and strip, the side and overlay buttons, menu, toast, splash.
    int32_t z = 0;
    // z follows the list order from 0, so the toast (17) is above the menu (16) until the menu is
    // raised.
    for (Control* control : std::initializer_list<Control*>{
             &bottomBar_, &previous_, &next_, &fullScreenButton_, &intervalButton_, &playButton_, &muteButton_,
             spinner_.get(), &loadingLabel_, &seekBar_, &seekBar_.GetThumb(), &overviewSide_, &zoomInSide_,
             &zoomOutSide_, &upOverlay_, &overviewOverlay_, &menu_, &toast_}) {
        control->SetZ(z++);
        layer_.Add(*control);
    }
    // The bar's buttons and strip stay hidden until RevealContent.
    for (Control* hidden : std::initializer_list<Control*>{&previous_, &next_, &fullScreenButton_, &intervalButton_,
                                                           &playButton_, &muteButton_, &seekBar_, &seekBar_.GetThumb()}) {
        hidden->Hide();
    }
    seekBar_.SetUsageSink(usage_);
    previous_.SetClickHandler([this] { StepNavigation(false, "button"); });
    next_.SetClickHandler([this] { StepNavigation(true, "button"); });
    fullScreenButton_.SetClickHandler([this] { ToggleFullScreen(); });
    intervalButton_.SetClickHandler([this] {
        autoplay_.ToggleMenu();
        // Raised on every open above the toast, but below the splash at 2000.
        menu_.SetZ(1000);
    });
    playButton_.SetClickHandler([this] { autoplay_.ToggleVoiceOver(); });
    muteButton_.SetClickHandler([this] { ToggleMute(); });
    autoplay_.FillMenu(menu_);

    // The side column, unless an edition exported the presentation.
    const auto sidePlace = [](int32_t dy) {
        // Side buttons sit 64 pixels from the right edge, offset from mid-height: height 600 puts
        // overview at 228, zoom in at 268 and zoom out at 300.
        return [dy](const ControlRect& w, int32_t& x, int32_t& y) {
            x = w.x + w.width - 64;
            y = w.y + w.height / 2 + dy;
        };
    };
    overviewSide_.SetPlacement(sidePlace(-72));
    zoomInSide_.SetPlacement(sidePlace(-32));
    zoomOutSide_.SetPlacement(sidePlace(0));
    overviewSide_.SetClickHandler([this] {
        StopAutoplay();
        wrapper_.GoToOverview();
    });
    zoomInSide_.SetClickHandler([this] {
        StopAutoplay();
        wrapper_.ZoomIn();
        if (usage_) usage_("scale", "canvas", "button", {});
    });
    zoomOutSide_.SetClickHandler([this] {
        StopAutoplay();
        wrapper_.ZoomOut();
        if (usage_) usage_("scale", "canvas", "button", {});
    });
    // Only outside edition exports do the side buttons join the hover column; otherwise they stay
    // hidden.
    if (!info_.IsEditionExport()) {
        sideColumn_.Add(overviewSide_);
        sideColumn_.Add(zoomInSide_);
        sideColumn_.Add(zoomOutSide_);
    } else {
        for (AlphaButton* side : {&overviewSide_, &zoomInSide_, &zoomOutSide_}) side->Hide();
    }

    // The overlay buttons go in the side buttons' column, below them with the same 8-pixel gap:
    // placed over the side buttons, an invisible one would sit where a visible one is.
    const auto overlayPlace = [](int32_t dy) {
        return [dy](const ControlRect& w, int32_t& x, int32_t& y) {
            x = w.x + w.width - 64;
            y = w.y + w.height / 2 + dy;
        };
    };
    upOverlay_.SetPlacement(overlayPlace(40));
    overviewOverlay_.SetPlacement(overlayPlace(80));
    for (AlphaButton* overlay : {&upOverlay_, &overviewOverlay_}) {
        // The overlays take a state only after OnDocumentOpened sets uiReady_.
        overlay->SetStatePredicate([this](const ControlRect&) { return uiReady_; });
    }
    upOverlay_.SetClickHandler([this] {
        // The overlays stay in the layer at alpha 0, so a click is dropped unless the flag asked
        // for them.
        if (!overlayShown_) return;
        wrapper_.Up();
        wrapper_.LogNavigation(NavigationTrigger::GoUp);
    });
    overviewOverlay_.SetClickHandler([this] {
        if (!overlayShown_) return;
        wrapper_.GoToOverview();
        wrapper_.LogNavigation(NavigationTrigger::GoToOverview);
    });

    splash_ = std::make_unique<Picture>(&pictures::Splash);
    splash_->SetZ(2000);
    layer_.Add(*splash_);
    // Reveal needs both the splash time and a ready viewer. Whichever arrives second calls
    // RevealContent; until then the timer stays set and OnLoadingStatus kills it.
    timers_.SetTimer(kSplashTimerId, kSplashMs, [this] {
        splashElapsed_ = true;
        if (viewerReady_) {
            timers_.KillTimer(kSplashTimerId);
            RevealContent();
        }
    });
    // Runs after every placement is set so the first frame is laid out.
    Layout();
}

// Each of the four timers this file sets with a callback on this object is killed here.
WindowControls::~WindowControls() {
    timers_.KillTimer(kSplashTimerId);
    timers_.KillTimer(kCacheWaitTimerId);
    timers_.KillTimer(kOverlayHideTimerId);
    timers_.KillTimer(kStepKeyTimerId);
    autoHider_.reset();
}

ControlRect WindowControls::ClientRect() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return {0, 0, width, height};
}

// Maps the wrapper's step and action to a navigable index for the seek bar.
int32_t WindowControls::CurrentIndex() {
    return wrapper_.GetNavigableIndex({wrapper_.GetCurrentStep(), wrapper_.GetCurrentAction()});
}

void WindowControls::Layout() {
    const ControlRect client = ClientRect();
    const int32_t W = client.width;
    const int32_t H = client.height;
    const ControlRect menu = menu_.GetRect();
    // x puts the menu's centre at W-54, the interval button's centre (W-72 to W-36); its bottom is
    // 56 pixels above the window's.
    menu_.Move(W - menu.width / 2 - 54, H - menu.height - 56);
    // Centred over the window, less 36 pixels at the bottom.
    toast_.Move((W - Notice::kWidth) / 2, (H - Notice::kHeight - 36) / 2);
    // In full screen the bar keeps a 1-pixel band.
    const int32_t bar = fullScreen_ ? 1 : kBarHeight;
    bottomBar_.SetRect({0, H - bar, W, bar});
    // The bar has a band of its own: the view fits the area above it.
    wrapper_.GetViewerApp().SetReservedBottom(bar);
    // The listener hears only changes of the band.
    if (bar != barBand_) {
        barBand_ = bar;
        if (barBandListener_) barBandListener_(bar);
    }
    const int32_t bottom = H;
    const int32_t x0 = (W - 200) / 2;
    // The two 100-pixel arrows are centred as a pair: W 900 gives x0 350.
    previous_.SetRect({x0, bottom - kButton, 100, kButton});
    next_.SetRect({x0 + 100, bottom - kButton, 100, kButton});
    fullScreenButton_.SetRect({W - kButton, bottom - kButton, kButton, kButton});
    intervalButton_.SetRect({W - 2 * kButton, bottom - kButton, kButton, kButton});
    playButton_.SetRect({0, bottom - kButton, kButton, kButton});
    // Mute moves right of play only when the play button is used.
    muteButton_.SetRect({UsesVoiceOverButton() ? kButton : 0, bottom - kButton, kButton, kButton});
    // Before reveal the spinner sits at the left; RevealContent moves it past the sound buttons.
    if (!revealed_) {
        spinner_->SetRect({0, H - kBarHeight + 16, 26, 26});
        loadingLabel_.SetRect({29, H - kBarHeight + 16, 200, 26});
    }
    // In full screen the bar's buttons go with it; the strip keeps its place over the bar's area.
    seekBar_.Layout({0, H - kBarHeight, W, kBarHeight});
    // The column reacts in the right 96 pixels, above the bottom 36.
    sideColumn_.SetHotArea({W - 96, 0, 96, H - 36});
    for (AlphaButton* button : {&overviewSide_, &zoomInSide_, &zoomOutSide_, &upOverlay_, &overviewOverlay_,
                                &seekBar_.GetThumb()}) {
        // The thumb and round buttons place themselves in window coordinates; the redraw applies
        // the new placement.
        button->SetWindowRect(client);
        button->Redraw();
    }
    // splash_ is null after reveal.
    if (splash_ != nullptr) splash_->SetRect(client);
}

void WindowControls::SetBarBandListener(std::function<void(int32_t)> listener) {
    barBandListener_ = std::move(listener);
    // A new listener hears the current band at once.
    if (barBandListener_) barBandListener_(barBand_);
}

void WindowControls::OnDocumentOpened() {
    // The bar shades the steps before the position the viewer came back to.
    const viewer::PathPosition stored = wrapper_.GetStoredPathPosition();
    // The stored step counts only when both step and action are non-negative; otherwise the
    // shading starts at 0.
    seekBar_.OnDocumentOpened(stored.step >= 0 && stored.action >= 0 ? stored.step : 0);
    // Path changes refresh the strip and arrows only with at least two positions.
    if (wrapper_.GetNavigablePositionCount() >= 2) {
        seekBar_.Refresh();
        wrapper_.AddPathPositionObserver(MakeObserver<viewer::PathPosition>([this](const viewer::PathPosition&) {
            seekBar_.Refresh();
            UpdateStepArrows();
        }));
    }
    wrapper_.AddFirstFlagObserver(MakeObserver<bool>([this](const bool&) { UpdateStepArrows(); }));
    // Input the canvas takes (Home, End, the wheel, a double click) stops autoplay there.
    wrapper_.AddAutoPlayObserver(MakeObserver<int>([this](const int&) { autoplay_.Refresh(); }));
    wrapper_.AddSecondFlagObserver(MakeObserver<bool>([this](const bool& show) { UpdateOverlayButtons(show); }));
    // Lets the overlays' state predicate pass.
    uiReady_ = true;
}

void WindowControls::OnLoadingStatus(viewer::LoadingStatus status) {
    // Any status from "loading assets" on means the document is in; an observer that joins late
    // may first hear a later one.
    if (status >= viewer::LoadingStatus::LoadingAssets && !viewerReady_) {
        viewerReady_ = true;
        if (splashElapsed_) {
            timers_.KillTimer(kSplashTimerId);
            RevealContent();
        }
    }
    // The loading indicators stay up until the status is Loaded.
    if (status == viewer::LoadingStatus::Loaded) {
        spinner_->Hide();
        loadingLabel_.Hide();
    }
}

void WindowControls::WaitForCacheLoaded(int32_t timeoutMs) {
    // Once revealed there is nothing to wait for.
    if (revealed_) return;
    // Holds RevealContent back until OnCacheLoaded or the timeout.
    cacheLoaded_ = false;
    // On timeout the reveal goes ahead without the cache.
    timers_.SetTimer(kCacheWaitTimerId, timeoutMs, [this] {
        log::Warn("WindowControls: the sound pages did not finish loading; showing the presentation without them");
        OnCacheLoaded();
    });
}

void WindowControls::OnCacheLoaded() {
    // Keeps a pending timeout from revealing a second time.
    timers_.KillTimer(kCacheWaitTimerId);
    cacheLoaded_ = true;
    RevealContent();
}

void WindowControls::RevealContent() {
    // Several paths call this (splash, loading status, cache, leaving full screen, the bar coming
    // back); each call shows the controls again and lays them out.
    if (!viewerReady_ || !cacheLoaded_) return;
    const int32_t count = wrapper_.GetNavigablePositionCount();
    const bool last = wrapper_.IsAtLastStep();
    if (splash_ != nullptr) {
        layer_.Remove(*splash_);
        splash_.reset();
    }
    revealed_ = true;
    bottomBar_.Show();
    fullScreenButton_.Show();
    // With more than one position the arrows and strip show; with one or none, the arrows show
    // only when not at the last step.
    if (count > 1) {
        previous_.Show();
        next_.Show();
        // The strip stays hidden only in full screen with the bar hidden.
        seekBar_.SetBarVisible(!fullScreen_ || bottomBar_.IsVisible());
        UpdateOverlayButtons(overlayShown_);
    } else if (!last) {
        previous_.Show();
        next_.Show();
    }
    UpdateStepArrows();
    if (UsesVoiceOverButton()) playButton_.Show();
    if (info_.has_background_music || info_.has_voice_over) {
        muteButton_.Show();
        // With sound, the spinner moves past the two 36-pixel buttons (x 72).
        spinner_->SetRect({72, ClientRect().height - kBarHeight + 13, 26, 26});
        loadingLabel_.SetRect({101, ClientRect().height - kBarHeight + 13, 200, 26});
    }
    // No interval button at the last step, with voice-over, or in an edition export with
    // background music.
    if (!last && !info_.has_voice_over && !(info_.IsEditionExport() && info_.has_background_music)) {
        intervalButton_.Show();
    }
    Layout();
}

void WindowControls::UpdateStepArrows() {
    const viewer::PathPosition position{wrapper_.GetCurrentStep(), wrapper_.GetCurrentAction()};
    // Previous is disabled only at step 0, action 0.
    previous_.SetEnabled(position.step != 0 || position.action != 0);
    next_.SetEnabled(!wrapper_.IsAtLastStep());
}

void WindowControls::StepNavigation(bool forward, const std::string& source) {
    if (usage_) {
        usage_(forward ? "next_step" : "previous_step", "canvas", source,
               {IntLogField("current_step_number", wrapper_.GetCurrentStep()),
                IntLogField("total_step_number", wrapper_.GetStepCount())});
    }
    autoplay_.Stop();
    // The usage event above carries the step number from before this move.
    forward ? wrapper_.NextStep() : wrapper_.PreviousStep();
    const bool keyboard = source == "keyboard";
    wrapper_.LogNavigation(forward ? (keyboard ? NavigationTrigger::ForwardKeyboard : NavigationTrigger::ForwardNavbar)
                                   : (keyboard ? NavigationTrigger::BackwardKeyboard : NavigationTrigger::BackwardNavbar));
}

bool WindowControls::OnStepKey(const SDL_KeyboardEvent& key) {
    const SDL_Keycode code = key.keysym.sym;
    if (!IsForwardStepKey(code) && !IsBackwardStepKey(code)) return false;
    const bool forward = IsForwardStepKey(code);
    if (key.type == SDL_KEYUP) {
        stepKeys_.Release(forward);
        // The repeat timer stops only when neither step key is still held.
        if (!stepKeys_.IsRepeating()) timers_.KillTimer(kStepKeyTimerId);
        return true;
    }
    // The system's repeats of a held key are no steps: the key's own pace makes them.
    if (key.repeat != 0 || !stepKeys_.Press(forward, NowSeconds())) return true;
    StepNavigation(forward, "keyboard");
    ScheduleStepKeyRepeat();
    return true;
}

void WindowControls::ScheduleStepKeyRepeat() {
    const std::optional<double> due = stepKeys_.NextDue();
    if (!due) {
        timers_.KillTimer(kStepKeyTimerId);
        return;
    }
    // Rounded up to whole milliseconds and at least 1: due 12.3 ms away gives 13, an overdue one
    // gives 1.
    const auto waitMs = static_cast<int32_t>(std::ceil(std::max(0.0, *due - NowSeconds()) * 1000.0));
    timers_.SetTimer(kStepKeyTimerId, std::max(waitMs, 1), [this] {
        // A wake-up with nothing due yet just reschedules.
        if (const std::optional<bool> forward = stepKeys_.TakeDue(NowSeconds())) StepNavigation(*forward, "keyboard");
        ScheduleStepKeyRepeat();
    });
}

void WindowControls::ToggleFullScreen() {
    fullScreen_ = !fullScreen_;
    if (fullScreen_) {
        // Overlays stay hidden in full screen until the pointer reaches the right tenth.
        overlayHoverAllowed_ = false;
        screenFill_.Enter();
        SDL_DisableScreenSaver();
        // The cursor shows and hides with the bar.
        autoHider_ = std::make_unique<AutoHider>(
            bottomBar_, timers_, [](bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); },
            [this] { OnBottomBarAutoHidden(); });
        if (usage_) usage_("enter", "full_screen", "button", {});
    } else {
        // The hider goes first so it cannot hide the bar shown next.
        autoHider_.reset();
        bottomBar_.Show();
        screenFill_.Leave();
        SDL_EnableScreenSaver();
        // The strip shows only after reveal with more than one position.
        seekBar_.SetBarVisible(revealed_ && wrapper_.GetNavigablePositionCount() > 1);
        overlayHoverAllowed_ = true;
        // The auto-hider took the bar's buttons away with the bar: they come back with it.
        if (revealed_) RevealContent();
        if (usage_) usage_("leave", "full_screen", "button", {});
    }
    fullScreenButton_.SetToggled(fullScreen_);
    Layout();
    UpdateOverlayButtons(overlayShown_);
}

void WindowControls::LeaveFullScreenByKey() {
    if (!fullScreen_) return;
    // One event for one action: the key's, not the button's as well.
    UsageEventSink usage = std::move(usage_);
    if (usage) usage("leave", "full_screen", "keyboard", {});
    usage_ = nullptr;
    ToggleFullScreen();
    usage_ = std::move(usage);
}

void WindowControls::OnBottomBarAutoHidden() {
    Layout();
    seekBar_.SetBarVisible(bottomBar_.IsVisible() && revealed_ && wrapper_.GetNavigablePositionCount() > 1);
    for (Control* control : std::initializer_list<Control*>{&previous_, &next_, &fullScreenButton_, &intervalButton_,
                                                            &playButton_, &muteButton_}) {
        // Only a hidden bar hides them; a shown bar brings them back through RevealContent below.
        if (!bottomBar_.IsVisible()) control->Hide();
    }
    if (bottomBar_.IsVisible()) RevealContent();
    UpdateOverlayButtons(overlayShown_);
}

void WindowControls::UpdateOverlayButtons(bool show) {
    overlayShown_ = show;
    // 204 when the flag asks for the overlays and hovering allows them, else 0.
    const int32_t alpha = show && overlayHoverAllowed_ ? 204 : 0;
    upOverlay_.SetBaseAlpha(alpha);
    overviewOverlay_.SetBaseAlpha(alpha);
}

void WindowControls::ToggleMute() {
    muted_ = !muted_;
    muteButton_.SetToggled(muted_);
    // The players silence themselves and keep their volumes: nothing of the mute reaches the
    // presentation's saved state.
    if (muteListener_) muteListener_(muted_);
}

void WindowControls::OnMouseMove(int32_t x, int32_t y) {
    const ControlRect client = ClientRect();
    // The strip opens while the pointer is over the bottom bar's area.
    if (y >= client.height - kBarHeight) {
        seekBar_.Expand();
    } else {
        seekBar_.Collapse();
    }
    sideColumn_.OnMouseMove(x, y);
    if (autoHider_ != nullptr) autoHider_->OnMouseMove(x, y);
    // The right tenth: W 1000 means x above 900.
    if (x > client.width * 9 / 10) {
        overlayHoverAllowed_ = true;
        overlayTimerArmed_ = false;
        timers_.KillTimer(kOverlayHideTimerId);
    } else if (fullScreen_ && !overlayTimerArmed_ && overlayHoverAllowed_) {
        overlayTimerArmed_ = true;
        timers_.SetTimer(kOverlayHideTimerId, 3000, [this] {
            // After 3 seconds the overlays stay allowed only if full screen was left meanwhile.
            overlayHoverAllowed_ = !fullScreen_;
            timers_.KillTimer(kOverlayHideTimerId);
            overlayTimerArmed_ = false;
            UpdateOverlayButtons(overlayShown_);
        });
    }
    // Applied on every move, so the hover rules take effect at once.
    UpdateOverlayButtons(overlayShown_);
}

bool WindowControls::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED) {
                Layout();
            } else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                autoplay_.Stop();
            } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                layer_.MouseLeftWindow();
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // A key let go in another window never comes back up here.
                stepKeys_.Clear();
                timers_.KillTimer(kStepKeyTimerId);
            }
            return false;
        case SDL_MOUSEMOTION: {
            const int32_t x = event.motion.x;
            const int32_t y = event.motion.y;
            // A repeated position does no work; it is consumed only while the layer captures the
            // pointer.
            if (x == lastX_ && y == lastY_) return layer_.IsCapturing();
            lastX_ = x;
            lastY_ = y;
            OnMouseMove(x, y);
            return layer_.MouseMove(x, y);
        }
        case SDL_MOUSEBUTTONDOWN: {
            // Other buttons never reach the layer; they are consumed only over a control.
            if (event.button.button != SDL_BUTTON_LEFT) return layer_.ControlAt(event.button.x, event.button.y) != nullptr;
            Control* target = layer_.ControlAt(event.button.x, event.button.y);
            // A click anywhere but on the menu or its button closes the menu.
            if (menu_.IsVisible() && target != &menu_ && target != &intervalButton_) menu_.Hide();
            // A press the layer did not take falls to the canvas: it stops autoplay and is not
            // consumed.
            if (layer_.MouseDown(event.button.x, event.button.y)) return true;
            autoplay_.Stop();
            if (event.button.clicks == 2 && usage_) usage_("scale", "canvas", "click", {});
            return false;
        }
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) return false;
            // Releases go to the layer only while it captures the pointer.
            return layer_.IsCapturing() ? layer_.MouseUp(event.button.x, event.button.y) : false;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE) {
                // Escape is consumed even when not in full screen.
                LeaveFullScreenByKey();
                return true;
            }
            return OnStepKey(event.key);
        case SDL_KEYUP:
            // Their key-downs were the controls'.
            return event.key.keysym.sym == SDLK_ESCAPE || OnStepKey(event.key);
        default:
            return false;
    }
}

void WindowControls::Composite(GLuint framebuffer, int32_t width, int32_t height) {
    const ControlRect client = ClientRect();
    // Drawable pixels per client unit: 1800 over 900 gives 2.0; zero width gives 1.
    const float scale = client.width > 0 ? static_cast<float>(width) / static_cast<float>(client.width) : 1.0f;
    // The change record is taken and dropped; the whole layer is composited on every call.
    static_cast<void>(layer_.TakeChanged());
    compositor_.Composite(layer_, framebuffer, width, height, scale);
}

}  // namespace talvo::host
