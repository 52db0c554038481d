#pragma once
// The program's control classes: image buttons with their own alpha rules (AlphaButton), a group that
// fades such buttons in while the pointer is over a hot area (HoverFadeGroup), push buttons with a
// picture or colour per state (BitmapButton), one-colour panels, a text label, a spinner, a menu of
// text items (PopupList) and a toast that shows a short text for a second (Notice). Pictures are
// drawn with Cairo by painter functions; text with Pango in the program's font (Arimo).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/app/RunLoopTimers.h"
#include "host/controls/Control.h"

namespace talvo::host {

// Draws a picture stretched to width x height.
using Painter = std::function<void(cairo_t* cairo, int32_t width, int32_t height)>;

// 0xRRGGBB.
void SetSourceColour(cairo_t* cairo, uint32_t rgb, double alpha = 1.0);
// One line of text centred in the rectangle.
void DrawCentredText(cairo_t* cairo, const std::string& text, uint32_t rgb, int32_t width, int32_t height,
                     int32_t point_size = 10, bool left_aligned = false);

class Panel final : public Control {
public:
    explicit Panel(uint32_t rgb) : colour_(rgb) {}
    void SetColour(uint32_t rgb);
    // True when the client point lies in the panel, from `top_margin` down, edges included.
    [[nodiscard]] bool HitTest(int32_t x, int32_t y, int32_t top_margin) const;

protected:
    void Paint(cairo_t* cairo, int32_t width, int32_t height) override;

private:
    uint32_t colour_;
};

// A control that shows one picture (the splash).
class Picture final : public Control {
public:
    explicit Picture(Painter painter) : painter_(std::move(painter)) {}

protected:
    void Paint(cairo_t* cairo, int32_t width, int32_t height) override { painter_(cairo, width, height); }

private:
    Painter painter_;
};

class AlphaButton final : public Control {
public:
    // Where the button goes, from the window's client rectangle.
    using Placement = std::function<void(const ControlRect& window, int32_t& x, int32_t& y)>;
    using StatePredicate = std::function<bool(const ControlRect& window)>;

    AlphaButton(int32_t width, int32_t height, int32_t base_alpha, Painter image);
    AlphaButton(int32_t width, int32_t height, int32_t base_alpha, Painter image, int32_t hover_alpha,
                int32_t pressed_alpha);

    void SetClickHandler(std::function<void()> handler) { onClick_ = std::move(handler); }
    void SetPlacement(Placement placement) { placement_ = std::move(placement); }
    void SetStatePredicate(StatePredicate predicate) { predicate_ = std::move(predicate); }
    void SetWindowRect(const ControlRect& window) { window_ = window; }
    // The base alpha, then a redraw.
    void SetBaseAlpha(int32_t alpha);
    [[nodiscard]] int32_t GetBaseAlpha() const { return baseAlpha_; }
    // Places the button and shows its alpha for its state, unless the predicate says no (then it
    // keeps what it showed).
    void Redraw();
    // The alpha its state asks for.
    [[nodiscard]] int32_t StateAlpha() const;

    bool OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t x, int32_t y) override;
    bool OnMouseUp(int32_t x, int32_t y) override;
    void OnMouseLeave() override;

protected:
    void Paint(cairo_t* cairo, int32_t width, int32_t height) override;

private:
    Painter image_;
    int32_t baseAlpha_;
    bool ownStateAlphas_ = false;
    int32_t hoverAlpha_ = 153;
    int32_t pressedAlpha_ = 255;
    bool hovered_ = false;
    bool pressed_ = false;
    ControlRect window_;
    std::function<void()> onClick_;
    Placement placement_;
    StatePredicate predicate_;
};

class HoverFadeGroup {
public:
    static constexpr int32_t kTimerId = 5000;
    static constexpr int32_t kStep = 15;

    enum class Phase { Idle, FadingIn, FadingOut };

    HoverFadeGroup(RunLoopTimers& timers, int32_t maximum) : timers_(timers), maximum_(maximum) {}
    ~HoverFadeGroup() { timers_.KillTimer(kTimerId); }

    void Add(AlphaButton& button) { buttons_.push_back(&button); }
    void SetHotArea(const ControlRect& area) { hotArea_ = area; }
    // A pointer move in client coordinates; a move to the same point does nothing.
    void OnMouseMove(int32_t x, int32_t y);
    // One timer tick of the running direction.
    void Tick();

    [[nodiscard]] Phase GetPhase() const { return phase_; }
    [[nodiscard]] int32_t GetAlpha() const { return alpha_; }

private:
    void Start(Phase phase);
    void Apply();

    RunLoopTimers& timers_;
    std::vector<AlphaButton*> buttons_;
    ControlRect hotArea_;
    Phase phase_ = Phase::Idle;
    int32_t alpha_ = 0;
    const int32_t maximum_;
    int32_t lastX_ = INT32_MIN;
    int32_t lastY_ = INT32_MIN;
};

class BitmapButton final : public Control {
public:
    // The pictures by state: normal, hovered, disabled, toggled, toggled hovered, toggled disabled;
    // an empty one falls back as the buttons always did.
    BitmapButton(std::array<Painter, 6> pictures);

    void SetClickHandler(std::function<void()> handler) { onClick_ = std::move(handler); }
    void SetText(std::string text);
    void SetTextColour(uint32_t rgb);
    void SetBrush(int32_t state, uint32_t rgb);
    void SetEnabled(bool enabled);
    void SetToggled(bool toggled);
    [[nodiscard]] bool IsToggled() const { return toggled_; }
    [[nodiscard]] bool IsEnabled() const { return !disabled_; }
    // (disabled ? 2 : hovered ? 1 : 0) + 3 when toggled.
    [[nodiscard]] int32_t StateIndex() const;
    // Which picture the state shows; -1 when it fills with its brush.
    [[nodiscard]] int32_t PictureFor(int32_t state) const { return pictureIndex_[static_cast<size_t>(state)]; }

    bool OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseUp(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t, int32_t) override { return true; }
    void OnMouseLeave() override;

protected:
    void Paint(cairo_t* cairo, int32_t width, int32_t height) override;

private:
    std::array<Painter, 6> given_;
    std::array<int32_t, 6> pictureIndex_{};
    std::array<uint32_t, 6> brushes_{};
    std::string text_;
    uint32_t textColour_ = 0xFFFFFF;
    bool hovered_ = false;
    bool disabled_ = false;
    bool toggled_ = false;
    std::function<void()> onClick_;
};

class Label final : public Control {
public:
    Label(std::string text, bool dark) : text_(std::move(text)), dark_(dark) {}

protected:
    void Paint(cairo_t* cairo, int32_t width, int32_t height) override;

private:
    std::string text_;
    bool dark_;
};

class Spinner final : public Control {
public:
    static constexpr int32_t kPeriodMs = 20;
    Spinner(RunLoopTimers& timers, int32_t timer_id, bool dark);
    ~Spinner() override { timers_.KillTimer(timerId_); }
    void Animate();
    [[nodiscard]] int32_t GetAngle() const { return angle_; }

protected:
    void Paint(cairo_t* cairo, int32_t width, int32_t height) override;

private:
    RunLoopTimers& timers_;
    const int32_t timerId_;
    bool dark_;
    int32_t angle_ = 0;
};

class PopupList final : public Control {
public:
    static constexpr int32_t kItemWidth = 70;
    static constexpr int32_t kItemHeight = 25;

    PopupList();
    // The number of items; `callback` gets the value when the item is clicked.
    int32_t AddItem(const std::string& text, int32_t value, std::function<void(int32_t)> callback);
    [[nodiscard]] int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    [[nodiscard]] int32_t GetValue(int32_t index) const;
    // An index outside the list is ignored.
    void SetChecked(int32_t index, bool on);
    [[nodiscard]] bool IsChecked(int32_t index) const;
    // The item under a point of the list, -1 for none.
    [[nodiscard]] int32_t ItemAt(int32_t y) const;

    bool OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t, int32_t) override { return true; }
    bool OnMouseUp(int32_t x, int32_t y) override;
    void OnMouseLeave() override;

protected:
    void Paint(cairo_t* cairo, int32_t width, int32_t height) override;

private:
    struct Item {
        std::string text;
        int32_t value;
        std::function<void(int32_t)> callback;
        bool checked = false;
    };
    std::vector<Item> items_;
    int32_t hovered_ = -1;
};

class Notice final : public Control {
public:
    static constexpr int32_t kTimerId = 1000;
    static constexpr int32_t kShowMs = 1000;
    static constexpr int32_t kWidth = 500;
    static constexpr int32_t kHeight = 150;

    explicit Notice(RunLoopTimers& timers);
    ~Notice() override { timers_.KillTimer(kTimerId); }
    // Shows `text` for a second from now (a second call restarts the second).
    void ShowText(const std::string& text);
    [[nodiscard]] const std::string& GetText() const { return text_; }

protected:
    void Paint(cairo_t* cairo, int32_t width, int32_t height) override;

private:
    RunLoopTimers& timers_;
    std::string text_;
};

}  // namespace talvo::host
