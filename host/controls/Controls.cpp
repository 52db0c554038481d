/*
 * Implements the control classes. Setters that change what a control paints call Invalidate, and
 * several skip that when the value is unchanged. AlphaButton works differently: it changes its
 * alpha and position through Redraw. Mouse handlers get offsets relative to the control and return
 * true so the canvas does not get the event. Spinner, HoverFadeGroup and Notice run on
 * RunLoopTimers under fixed ids. HoverFadeGroup feeds its fading alpha into its AlphaButtons
 * through SetBaseAlpha.
 */
#include "host/controls/Controls.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace talvo::host {

void SetSourceColour(cairo_t* cairo, uint32_t rgb, double alpha) {
    // Channels come out of 0xRRGGBB and are scaled to 0..1. For example, 0x3A84F1 gives red 58/255
    // ≈ 0.23, green 132/255 ≈ 0.52 and blue 241/255 ≈ 0.95.
    cairo_set_source_rgba(cairo, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

void DrawCentredText(cairo_t* cairo, const std::string& text, uint32_t rgb, int32_t width, int32_t height,
                     int32_t point_size, bool left_aligned) {
    PangoLayout* layout = pango_cairo_create_layout(cairo);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "Arimo");
    // The absolute size is in device units times PANGO_SCALE, so points become pixels at 4/3 per
    // point: the default 10 gives about 13.3 px.
    pango_font_description_set_absolute_size(font, point_size * PANGO_SCALE * 4.0 / 3.0);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    int textWidth = 0;
    int textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    SetSourceColour(cairo, rgb);
    // Centring uses the measured pixel size, so text wider than the box gets a negative x and
    // spills equally on both sides. Left-aligned text is still centred vertically.
    cairo_move_to(cairo, left_aligned ? 0.0 : (width - textWidth) / 2.0, (height - textHeight) / 2.0);
    pango_cairo_show_layout(cairo, layout);
    // Both Pango objects are created on every call and released here.
    pango_font_description_free(font);
    g_object_unref(layout);
}

// Panel.

void Panel::SetColour(uint32_t rgb) {
    if (rgb == colour_) return;
    colour_ = rgb;
    Invalidate();
}

bool Panel::HitTest(int32_t x, int32_t y, int32_t top_margin) const {
    const ControlRect& r = GetRect();
    // The right and bottom edges count, so a panel 100 wide hits for x from r.x to r.x + 100
    // inclusive. top_margin removes a band of that height at the top.
    return x >= r.x && x <= r.x + r.width && y >= r.y + top_margin && y <= r.y + r.height;
}

void Panel::Paint(cairo_t* cairo, int32_t, int32_t) {
    SetSourceColour(cairo, colour_);
    cairo_paint(cairo);
}

// AlphaButton.

AlphaButton::AlphaButton(int32_t width, int32_t height, int32_t base_alpha, Painter image)
    : image_(std::move(image)), baseAlpha_(std::clamp(base_alpha, 0, 255)) {
    SetRect({0, 0, width, height});
    // The base alpha shows from construction, before any Redraw, which also needs an image and a
    // placement.
    SetAlpha(baseAlpha_);
}

AlphaButton::AlphaButton(int32_t width, int32_t height, int32_t base_alpha, Painter image, int32_t hover_alpha,
                         int32_t pressed_alpha)
    : AlphaButton(width, height, base_alpha, std::move(image)) {
    // Only this constructor turns on per-state alphas. The other constructor uses 255 for hover
    // and ignores pressed.
    ownStateAlphas_ = true;
    hoverAlpha_ = std::clamp(hover_alpha, 0, 255);
    pressedAlpha_ = std::clamp(pressed_alpha, 0, 255);
}

void AlphaButton::SetBaseAlpha(int32_t alpha) {
    baseAlpha_ = std::clamp(alpha, 0, 255);
    Redraw();
}

int32_t AlphaButton::StateAlpha() const {
    // Pressed outranks hovered, which outranks base. For example, a button both hovered and
    // pressed, with alphas 153 and 255, shows 255.
    if (ownStateAlphas_) return pressed_ ? pressedAlpha_ : hovered_ ? hoverAlpha_ : baseAlpha_;
    return hovered_ ? 255 : baseAlpha_;
}

void AlphaButton::Redraw() {
    // Without an image or placement, the button stays where it is and keeps its current alpha,
    // whatever its state now asks for.
    if (!image_ || !placement_) return;
    if (predicate_ && !predicate_(window_)) return;
    int32_t x = GetRect().x;
    int32_t y = GetRect().y;
    // The placement starts from the current x and y and writes back into them, so it may change
    // just one coordinate.
    placement_(window_, x, y);
    Move(x, y);
    SetAlpha(StateAlpha());
}

bool AlphaButton::OnMouseMove(int32_t, int32_t) {
    // Only the first move after entering redraws; later moves do nothing.
    if (!hovered_) {
        hovered_ = true;
        Redraw();
    }
    return true;
}

bool AlphaButton::OnMouseDown(int32_t, int32_t) {
    // Pressing alone shows nothing new; the next redraw shows the pressed alpha.
    pressed_ = true;
    return true;
}

bool AlphaButton::OnMouseUp(int32_t, int32_t) {
    // The handler runs while pressed_ is still set. Any release the button receives counts as a
    // click, wherever the pointer is.
    if (onClick_) onClick_();
    pressed_ = false;
    return true;
}

void AlphaButton::OnMouseLeave() {
    hovered_ = false;
    Redraw();
}

void AlphaButton::Paint(cairo_t* cairo, int32_t width, int32_t height) {
    if (image_) image_(cairo, width, height);
}

// HoverFadeGroup.

void HoverFadeGroup::OnMouseMove(int32_t x, int32_t y) {
    // lastX_ starts at INT32_MIN, so the first real move always counts.
    if (x == lastX_ && y == lastY_) return;
    lastX_ = x;
    lastY_ = y;
    const bool inside = hotArea_.Contains(x, y);
    // Nothing starts when the alpha is already at the goal for the side the pointer is on.
    if (inside && alpha_ != maximum_) {
        Start(Phase::FadingIn);
    } else if (!inside && alpha_ != 0) {
        Start(Phase::FadingOut);
    }
}

void HoverFadeGroup::Start(Phase phase) {
    // Asking again for the running direction leaves the timer as it is. A reversal replaces the
    // timer under the same id.
    if (phase_ == phase) return;
    phase_ = phase;
    timers_.SetTimer(kTimerId, 1, [this] { Tick(); });
}

void HoverFadeGroup::Tick() {
    // With maximum 200 and kStep 15, fading in goes 15, 30, …, 195, then min(210, 200) = 200. The
    // tick after that finds nothing to do, goes Idle and kills the timer.
    if (phase_ == Phase::FadingIn && alpha_ < maximum_) {
        alpha_ = std::min(alpha_ + kStep, maximum_);
        Apply();
    } else if (phase_ == Phase::FadingOut && alpha_ > 0) {
        alpha_ = std::max(alpha_ - kStep, 0);
        Apply();
    } else {
        phase_ = Phase::Idle;
        timers_.KillTimer(kTimerId);
    }
}

void HoverFadeGroup::Apply() {
    // Each button's SetBaseAlpha redraws it, and that button's predicate may suppress the redraw.
    for (AlphaButton* button : buttons_) button->SetBaseAlpha(alpha_);
}

// BitmapButton.

BitmapButton::BitmapButton(std::array<Painter, 6> pictures) : given_(std::move(pictures)) {
    // A state uses its own picture when one was given, otherwise the fallback index.
    auto index = [this](int32_t i, int32_t fallback) { return given_[static_cast<size_t>(i)] ? i : fallback; };
    pictureIndex_[0] = index(0, -1);
    pictureIndex_[1] = index(1, pictureIndex_[0]);
    pictureIndex_[2] = index(2, pictureIndex_[0]);
    // With only the normal picture given, states 0 to 3 all map to 0, while 4 and 5 map to -1 and
    // fill with their brush.
    pictureIndex_[3] = index(3, pictureIndex_[0]);
    // Toggled hovered and toggled disabled fall back to the hovered and disabled pictures as given,
    // which may be none.
    pictureIndex_[4] = index(4, index(1, -1));
    pictureIndex_[5] = index(5, index(2, -1));
    // Every state's brush starts near-black and is used wherever a state has no picture.
    brushes_.fill(0x010101);
}

void BitmapButton::SetText(std::string text) {
    text_ = std::move(text);
    Invalidate();
}

void BitmapButton::SetTextColour(uint32_t rgb) {
    textColour_ = rgb;
    Invalidate();
}

void BitmapButton::SetBrush(int32_t state, uint32_t rgb) {
    // States outside 0..5 are ignored.
    if (state < 0 || state > 5) return;
    brushes_[static_cast<size_t>(state)] = rgb;
    Invalidate();
}

void BitmapButton::SetEnabled(bool enabled) {
    if (disabled_ == !enabled) return;
    disabled_ = !enabled;
    Invalidate();
}

void BitmapButton::SetToggled(bool toggled) {
    if (toggled_ == toggled) return;
    toggled_ = toggled;
    Invalidate();
}

// Disabled outranks hovered: a toggled, disabled and hovered button gives 2 + 3 = 5.
int32_t BitmapButton::StateIndex() const { return (disabled_ ? 2 : hovered_ ? 1 : 0) + (toggled_ ? 3 : 0); }

bool BitmapButton::OnMouseMove(int32_t, int32_t) {
    if (!hovered_) {
        hovered_ = true;
        Invalidate();
    }
    return true;
}

bool BitmapButton::OnMouseUp(int32_t x, int32_t y) {
    // A release off the button is no click.
    if (onClick_ && x >= 0 && y >= 0 && x <= GetRect().width && y <= GetRect().height) onClick_();
    return true;
}

void BitmapButton::OnMouseLeave() {
    hovered_ = false;
    Invalidate();
}

void BitmapButton::Paint(cairo_t* cairo, int32_t width, int32_t height) {
    const int32_t state = StateIndex();
    // A picture index of -1 selects the brush fill for that state.
    const int32_t picture = pictureIndex_[static_cast<size_t>(state)];
    if (picture >= 0) {
        given_[static_cast<size_t>(picture)](cairo, width, height);
    } else {
        SetSourceColour(cairo, brushes_[static_cast<size_t>(state)]);
        cairo_paint(cairo);
    }
    // Text is drawn over the picture or the brush.
    if (!text_.empty()) DrawCentredText(cairo, text_, textColour_, width, height);
}

// Label.

void Label::Paint(cairo_t* cairo, int32_t width, int32_t height) {
    // Only the background follows dark_. The text stays white, 10 points, left aligned.
    SetSourceColour(cairo, dark_ ? 0x010101 : 0xFFFFFF);
    cairo_paint(cairo);
    DrawCentredText(cairo, text_, 0xFFFFFF, width, height, 10, true);
}

// Spinner.

Spinner::Spinner(RunLoopTimers& timers, int32_t timer_id, bool dark) : timers_(timers), timerId_(timer_id), dark_(dark) {
    // The timer keeps running while the spinner is hidden. Those ticks skip Animate, so the angle
    // holds where it stopped.
    timers_.SetTimer(timerId_, kPeriodMs, [this] {
        if (IsVisible()) Animate();
    });
}

void Spinner::Animate() {
    // 10 degrees per tick, every kPeriodMs (20), gives a full turn in 36 ticks, 720 ms.
    angle_ = (angle_ + 10) % 360;
    Invalidate();
}

void Spinner::Paint(cairo_t* cairo, int32_t width, int32_t height) {
    SetSourceColour(cairo, dark_ ? 0x010101 : 0xFFFFFF);
    cairo_paint(cairo);
    const double side = std::min(width, height);
    // Leaves a 4 px margin on each side of the shorter side: a 40×30 control gets radius 11,
    // centred at (20, 15).
    const double radius = (side - 8.0) / 2.0;
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    cairo_set_line_width(cairo, 3.0);
    SetSourceColour(cairo, 0xBEBDC2);
    cairo_arc(cairo, cx, cy, radius, 0, 2 * M_PI);
    cairo_stroke(cairo);
    SetSourceColour(cairo, 0x3A84F1);
    const double start = angle_ * M_PI / 180.0;
    // A quarter-circle arc in blue over the grey ring, starting at angle_ degrees.
    cairo_arc(cairo, cx, cy, radius, start, start + M_PI / 2.0);
    cairo_stroke(cairo);
}

// PopupList.

PopupList::PopupList() { SetRect({0, 0, kItemWidth, 0}); }

int32_t PopupList::AddItem(const std::string& text, int32_t value, std::function<void(int32_t)> callback) {
    items_.push_back(Item{text, value, std::move(callback)});
    const ControlRect& r = GetRect();
    // The height follows the count: three items give a 70×75 list.
    SetRect({r.x, r.y, kItemWidth, Count() * kItemHeight});
    Invalidate();
    // Returns the new count, so the new item's index is the result minus one.
    return Count();
}

int32_t PopupList::GetValue(int32_t index) const {
    // An index out of range gives 0, the same as an item whose value is 0.
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].value : 0;
}

void PopupList::SetChecked(int32_t index, bool on) {
    if (index < 0 || index >= Count()) return;
    items_[static_cast<size_t>(index)].checked = on;
    Invalidate();
}

bool PopupList::IsChecked(int32_t index) const {
    return index >= 0 && index < Count() && items_[static_cast<size_t>(index)].checked;
}

int32_t PopupList::ItemAt(int32_t y) const {
    if (y < 0) return -1;
    // A y of 60 with kItemHeight 25 gives item 2. A y past the last item, or a negative y, gives
    // -1.
    const int32_t index = y / kItemHeight;
    return index < Count() ? index : -1;
}

bool PopupList::OnMouseMove(int32_t, int32_t y) {
    const int32_t item = ItemAt(y);
    if (item != hovered_) {
        hovered_ = item;
        Invalidate();
    }
    return true;
}

bool PopupList::OnMouseUp(int32_t, int32_t y) {
    const int32_t item = ItemAt(y);
    if (item >= 0 && items_[static_cast<size_t>(item)].callback) {
        // The callback runs on a copy of the item, so changes the callback makes to items_ cannot
        // reach the function being run.
        const Item chosen = items_[static_cast<size_t>(item)];
        chosen.callback(chosen.value);
    }
    return true;
}

void PopupList::OnMouseLeave() {
    hovered_ = -1;
    Invalidate();
}

void PopupList::Paint(cairo_t* cairo, int32_t width, int32_t) {
    for (int32_t i = 0; i < Count(); ++i) {
        const Item& item = items_[static_cast<size_t>(i)];
        // Normal items on near-black, hovered and checked ones a shade lighter.
        SetSourceColour(cairo, i == hovered_ || item.checked ? 0x272727 : 0x010101);
        cairo_rectangle(cairo, 0, i * kItemHeight, width, kItemHeight);
        cairo_fill(cairo);
        cairo_save(cairo);
        // Each row is shifted to its top so DrawCentredText centres within that 25 px band. save
        // and restore undo the shift for the next row.
        cairo_translate(cairo, 0, i * kItemHeight);
        DrawCentredText(cairo, item.text, 0xFEFEFE, width, kItemHeight);
        cairo_restore(cairo);
    }
}

// Notice.

Notice::Notice(RunLoopTimers& timers) : timers_(timers) {
    SetRect({0, 0, kWidth, kHeight});
    // Starts hidden, at alpha 200, in a 500×150 box.
    SetAlpha(200);
    Hide();
}

void Notice::ShowText(const std::string& text) {
    text_ = text;
    // The timer fires once, because it kills itself before hiding. A second call sets the same id
    // again, which replaces the timer and restarts the second.
    timers_.SetTimer(kTimerId, kShowMs, [this] {
        timers_.KillTimer(kTimerId);
        Hide();
    });
    Invalidate();
    Show();
}

void Notice::Paint(cairo_t* cairo, int32_t width, int32_t height) {
    SetSourceColour(cairo, 0x000000);
    cairo_paint(cairo);
    // 18-point light text centred on black.
    DrawCentredText(cairo, text_, 0xFEFEFE, width, height, 18);
}

}  // namespace talvo::host
