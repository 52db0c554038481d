// The on-screen controls without a window: the fade group's ticks, the alpha rules of image buttons,
// the pictures of push buttons, the navigation bar's clicks and drags, the auto-hider, autoplay, and
// the layer's painting only what changed.

#include <gtest/gtest.h>

#include <map>

#include "host/controls/AutoHider.h"
#include "host/controls/Autoplay.h"
#include "host/controls/ControlLayer.h"
#include "host/controls/Controls.h"
#include "host/controls/SeekBar.h"
#include "host/controls/WindowIcon.h"

namespace talvo::host {
namespace {

// Stands in for the run loop. Timers are stored by id with their period and callback, and Fire
// runs a callback at once only if its id is set. Sets counts every SetTimer on an id, restarts
// included, and KillTimer never lowers it.
class FakeTimers final : public RunLoopTimers {
public:
    void SetTimer(int32_t id, int32_t periodMs, std::function<void()> callback) override {
        timers_[id] = {periodMs, std::move(callback)};
        ++sets_[id];
    }
    void KillTimer(int32_t id) override { timers_.erase(id); }
    bool HasTimer(int32_t id) const override { return timers_.count(id) != 0; }
    void Fire(int32_t id) {
        if (auto it = timers_.find(id); it != timers_.end()) {
            // Copied before the call, since the callback may kill or reset its own timer, which
            // would erase or replace the stored function while it runs.
            const auto callback = it->second.second;
            callback();
        }
    }
    int32_t Sets(int32_t id) { return sets_[id]; }
    // at throws when the id is not set, so ask only for a running timer's period.
    int32_t Period(int32_t id) { return timers_.at(id).first; }

private:
    std::map<int32_t, std::pair<int32_t, std::function<void()>>> timers_;
    std::map<int32_t, int32_t> sets_;
};

// A painter that draws nothing, for controls whose pictures the test does not look at.
void Nothing(cairo_t*, int32_t, int32_t) {}

// Alpha rises by 15 a tick and is clipped at the maximum: 153 takes 11 ticks (150 after ten, then
// clipped), 150 takes exactly 10, 15 takes 1 and 255 takes 17. The group passes its alpha to its
// buttons as their base alpha. The tick after the maximum is reached moves the group to Idle and
// kills the timer.
TEST(HoverFadeGroupTest, FadesByFifteenToItsMaximumAndReversesAtOnce) {
    struct Case {
        int32_t maximum;
        int32_t ticksToReach;
    };
    for (const Case c : {Case{153, 11}, Case{150, 10}, Case{15, 1}, Case{255, 17}}) {
        FakeTimers timers;
        HoverFadeGroup group(timers, c.maximum);
        AlphaButton button(32, 32, 0, &Nothing);
        group.Add(button);
        group.SetHotArea({100, 0, 96, 600});
        group.OnMouseMove(150, 300);
        ASSERT_TRUE(timers.HasTimer(HoverFadeGroup::kTimerId));
        // The fade timer is set with a period of 1.
        EXPECT_EQ(timers.Period(HoverFadeGroup::kTimerId), 1);
        int32_t ticks = 0;
        while (group.GetAlpha() < c.maximum && ticks < 100) {
            timers.Fire(HoverFadeGroup::kTimerId);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticksToReach) << c.maximum;
        EXPECT_EQ(button.GetBaseAlpha(), c.maximum);
        EXPECT_EQ(group.GetPhase(), HoverFadeGroup::Phase::FadingIn);
        timers.Fire(HoverFadeGroup::kTimerId);
        EXPECT_EQ(group.GetPhase(), HoverFadeGroup::Phase::Idle) << "stops at the following tick";
        EXPECT_FALSE(timers.HasTimer(HoverFadeGroup::kTimerId));
    }
    // Out while fading out, back in: fades in again from where it is.
    FakeTimers timers;
    HoverFadeGroup group(timers, 153);
    group.SetHotArea({0, 0, 10, 10});
    group.OnMouseMove(5, 5);
    // Four ticks in reach 60. Moving out, one tick takes 15 off, giving 45; moving back in, one
    // tick adds 15, giving 60, with no restart from zero.
    for (int i = 0; i < 4; ++i) timers.Fire(HoverFadeGroup::kTimerId);
    group.OnMouseMove(50, 50);
    timers.Fire(HoverFadeGroup::kTimerId);
    EXPECT_EQ(group.GetAlpha(), 45);
    group.OnMouseMove(5, 5);
    timers.Fire(HoverFadeGroup::kTimerId);
    EXPECT_EQ(group.GetAlpha(), 60);
    // The same point again is no movement.
    group.OnMouseMove(5, 5);
    EXPECT_EQ(group.GetPhase(), HoverFadeGroup::Phase::FadingIn);
}

// The numbers given are the normal alpha 40 and, as the checks show, the hovered 153 and the
// pressed 255. A button built with only the first four arguments shows 255 when hovered.
TEST(AlphaButtonTest, StateAlphas) {
    AlphaButton own(32, 32, 40, &Nothing, 153, 255);
    // The placement callback sets the position, which GetRect shows after Redraw.
    own.SetPlacement([](const ControlRect&, int32_t& x, int32_t& y) { x = 10, y = 20; });
    own.Redraw();
    EXPECT_EQ(own.GetAlpha(), 40);
    EXPECT_EQ(own.GetRect().x, 10);
    own.OnMouseMove(1, 1);
    EXPECT_EQ(own.GetAlpha(), 153);
    own.OnMouseDown(1, 1);
    EXPECT_EQ(own.GetAlpha(), 153) << "pressing alone does not redraw";
    own.Redraw();
    EXPECT_EQ(own.GetAlpha(), 255);
    AlphaButton plain(32, 32, 40, &Nothing);
    plain.SetPlacement([](const ControlRect&, int32_t&, int32_t&) {});
    plain.OnMouseMove(1, 1);
    EXPECT_EQ(plain.GetAlpha(), 255);
    plain.OnMouseLeave();
    EXPECT_EQ(plain.GetAlpha(), 40);
    // A state predicate that says no keeps what it showed.
    plain.SetStatePredicate([](const ControlRect&) { return false; });
    // The new base alpha is not shown while the predicate refuses, so 40 stays.
    plain.SetBaseAlpha(100);
    EXPECT_EQ(plain.GetAlpha(), 40);
}

// There are six picture slots, indexed like the states: normal, hovered, disabled, toggled,
// toggled hovered and toggled disabled. PictureFor gives the slot drawn for a state, using a slot
// that exists when the state's own is missing, or -1 when it uses none.
TEST(BitmapButtonTest, MissingPicturesFallBackAsTheStatesSay) {
    BitmapButton button({&Nothing, &Nothing, nullptr, nullptr, nullptr, nullptr});
    EXPECT_EQ(button.PictureFor(2), 0) << "disabled shows normal";
    EXPECT_EQ(button.PictureFor(3), 0) << "toggled shows normal";
    EXPECT_EQ(button.PictureFor(4), 1) << "toggled hovered shows hovered";
    EXPECT_EQ(button.PictureFor(5), -1) << "toggled disabled fills with its brush";
    button.SetToggled(true);
    button.SetEnabled(false);
    // Toggled and disabled is state 5; enabled again and hovered while toggled, it is 4.
    EXPECT_EQ(button.StateIndex(), 5);
    button.SetEnabled(true);
    button.OnMouseMove(1, 1);
    EXPECT_EQ(button.StateIndex(), 4);
}

// The layer repaints only controls marked invalid and returns their count, and TakeChanged reports
// and clears whether anything visible changed. Hit testing goes to the higher Z, though top was
// added first, and passes over click-through, fully transparent and hidden controls.
TEST(ControlLayerTest, OnlyInvalidControlsArePaintedAndTheTopmostTakesTheClick) {
    ControlLayer layer;
    Panel bottom(0x010101);
    Panel top(0xFFFFFF);
    bottom.SetRect({0, 0, 100, 100});
    top.SetRect({50, 50, 100, 100});
    top.SetZ(2);
    layer.Add(top);
    layer.Add(bottom);
    EXPECT_EQ(layer.PaintInvalid(), 2);
    EXPECT_EQ(layer.PaintInvalid(), 0) << "nothing changed";
    ASSERT_TRUE(layer.TakeChanged());
    EXPECT_FALSE(layer.TakeChanged());
    top.SetAlpha(128);
    EXPECT_TRUE(layer.TakeChanged()) << "alpha shows";
    EXPECT_EQ(layer.PaintInvalid(), 0) << "but needs no new picture";
    EXPECT_EQ(layer.ControlAt(60, 60), &top);
    EXPECT_EQ(layer.ControlAt(10, 10), &bottom);
    top.SetClickThrough(true);
    EXPECT_EQ(layer.ControlAt(60, 60), &bottom);
    // Fully transparent, it lets the pointer through to what is drawn under it.
    top.SetClickThrough(false);
    top.SetAlpha(0);
    EXPECT_EQ(layer.ControlAt(60, 60), &bottom);
    // Hiding takes the control out of the draw order, leaving one.
    top.Hide();
    EXPECT_EQ(layer.GetDrawOrder().size(), 1u);
    // A list of four items is 100 high.
    PopupList list;
    for (int i = 0; i < 4; ++i) list.AddItem("x", i, nullptr);
    EXPECT_EQ(list.GetRect().height, 100);
    // The items have ids 0 to 3, so checking id 9 is ignored and it never reads as checked.
    list.SetChecked(9, true);
    EXPECT_FALSE(list.IsChecked(9));
}

// Records each call: jumps, analytics triggers, and autoplay starts and stops as strings, with
// count and current set by the test.
class FakeNavigation final : public SeekBarNavigation, public AutoplayNavigation {
public:
    int32_t count = 5;
    int32_t current = 0;
    std::vector<int32_t> jumps;
    std::vector<NavigationTrigger> analytics;
    bool autoPlaying = false;
    std::vector<std::string> autoplay;
    int32_t PositionCount() override { return count; }
    int32_t CurrentIndex() override { return current; }
    void GoToIndex(int32_t index) override { jumps.push_back(index); }
    void LogNavigation(NavigationTrigger trigger) override { analytics.push_back(trigger); }
    void StartAutoPlay(int32_t ms) override {
        autoplay.push_back("start " + std::to_string(ms));
        autoPlaying = true;
    }
    void StartAutoPlayWithVoiceover() override {
        autoplay.push_back("voice");
        autoPlaying = true;
    }
    void StopAutoPlay() override {
        autoplay.push_back("stop");
        autoPlaying = false;
    }
    bool IsAutoPlaying() override { return autoPlaying; }
};

struct Events {
    std::vector<std::string> texts;
    // Flattens each event to one line: the three strings joined by slashes, then name=value for
    // each field in JSON. toStyledString ends each value with a newline and can spread it over
    // lines, so trailing and inner newlines are removed.
    UsageEventSink Sink() {
        return [this](const std::string& a, const std::string& o, const std::string& t, const LogFields& fields) {
            std::string text = a + "/" + o + "/" + t;
            for (const LogField& field : fields) text += " " + field.name + "=" + field.ToJson().toStyledString();
            while (!text.empty() && text.back() == '\n') text.pop_back();
            for (size_t at; (at = text.find('\n')) != std::string::npos;) text.erase(at, 1);
            texts.push_back(text);
        };
    }
};

// The bar is 400 wide and the document has 5 positions.
TEST(SeekBarTest, AClickJumpsToTheNearestPositionAndReportsOnce) {
    FakeNavigation navigation;
    Events events;
    SeekBar bar(navigation, 36);
    bar.SetUsageSink(events.Sink());
    bar.Layout({0, 600, 400, 47});
    bar.OnDocumentOpened(0);
    // 51% of the strip: trunc(0.51 x 4 + 0.5) = 2.
    bar.OnMouseDown(204, 3);
    bar.OnMouseUp(204, 3);
    EXPECT_EQ(navigation.jumps, (std::vector<int32_t>{2}));
    // One click gives one jump, one analytics entry and one usage event. The event carries the
    // step number from before the jump, 0, and the total, 5.
    EXPECT_EQ(navigation.analytics, (std::vector<NavigationTrigger>{NavigationTrigger::GoToPath}));
    ASSERT_EQ(events.texts.size(), 1u);
    EXPECT_EQ(events.texts[0], "click/seekbar/navigation current_step_number=0 total_step_number=5");

    // A drag released past either end takes the end position, reported once more.
    struct Case {
        int32_t release;
        int32_t index;
    };
    // Released at 900, right of the 400-wide bar, the drag takes the last index, 4; released at
    // -50, it takes 0.
    for (const Case c : {Case{900, 4}, Case{-50, 0}}) {
        navigation.jumps.clear();
        events.texts.clear();
        navigation.current = 2;
        bar.OnMouseDown(204, 3);
        bar.OnMouseMove(c.release, 3);
        bar.OnMouseUp(c.release, 3);
        EXPECT_EQ(navigation.jumps, (std::vector<int32_t>{c.index}));
        EXPECT_EQ(events.texts.size(), 1u);
    }
}

// 36 is the space kept below the bar: collapsed, the bar is 5 high and sits at 720 - 36 - 5 = 679,
// and expanded it grows to 10.
TEST(SeekBarTest, ThumbAndProgressPlaces) {
    FakeNavigation navigation;
    SeekBar bar(navigation, 36);
    bar.Layout({0, 673, 1000, 47});
    bar.OnDocumentOpened(0);
    EXPECT_EQ(bar.GetRect().height, 5) << "collapsed";
    EXPECT_EQ(bar.GetRect().y, 720 - 36 - 5);
    int32_t x = 0;
    int32_t y = 0;
    const ControlRect window{0, 0, 1000, 720};
    // With 5 positions on a 1000-wide bar, index 4 puts the thumb at 983, index 0 at -2 and index
    // 1 at 243. Its top is at 720 + 8 - 36 - 23 = 669.
    navigation.current = 4;
    bar.PlaceThumb(window, x, y);
    EXPECT_EQ(x, 1000 - 17);
    EXPECT_EQ(y, 720 + 8 - 36 - 23);
    navigation.current = 0;
    bar.PlaceThumb(window, x, y);
    EXPECT_EQ(x, -2);
    navigation.current = 1;
    bar.PlaceThumb(window, x, y);
    EXPECT_EQ(x, 250 - 7);
    // Collapsed, at the start index: still 3 pixels of progress.
    navigation.current = 0;
    int32_t start = 0;
    int32_t width = 0;
    bar.ProgressSpan(start, width);
    EXPECT_EQ(width, 3);
    bar.Expand();
    EXPECT_EQ(bar.GetRect().height, 10);
    bar.ProgressSpan(start, width);
    // Expanded, index 0 has no progress width.
    EXPECT_EQ(width, 0);
}

// The timer period is 3000. A tick with the pointer on the bar hides only the pointer, while a
// tick away from the bar also hides the bar. Moving shows the pointer again, moving back onto the
// bar shows the bar, and each change of the bar calls the second callback once.
TEST(AutoHiderTest, HidesTheBarAndPointerAfterStillnessAwayFromTheBar) {
    FakeTimers timers;
    Panel bar(0x010101);
    bar.SetRect({0, 719, 1280, 1});
    std::vector<bool> cursor;
    int changes = 0;
    {
        AutoHider hider(bar, timers, [&](bool shown) { cursor.push_back(shown); }, [&] { ++changes; });
        EXPECT_EQ(timers.Period(AutoHider::kTimerId), 3000);
        hider.OnMouseMove(600, 719);  // resting on the bar
        timers.Fire(AutoHider::kTimerId);
        EXPECT_TRUE(bar.IsVisible());
        EXPECT_FALSE(hider.IsCursorShown());
        hider.OnMouseMove(600, 300);
        EXPECT_TRUE(hider.IsCursorShown());
        const int32_t sets = timers.Sets(AutoHider::kTimerId);
        hider.OnMouseMove(600, 300);  // no movement: nothing restarts
        EXPECT_EQ(timers.Sets(AutoHider::kTimerId), sets);
        timers.Fire(AutoHider::kTimerId);
        EXPECT_FALSE(bar.IsVisible());
        EXPECT_EQ(changes, 1);
        hider.OnMouseMove(600, 719);
        EXPECT_TRUE(bar.IsVisible());
        EXPECT_EQ(changes, 2);
        timers.Fire(AutoHider::kTimerId);
    }
    EXPECT_EQ(cursor.back(), true) << "leaving full screen shows the pointer";
    // Destroying the hider kills its timer.
    EXPECT_FALSE(timers.HasTimer(AutoHider::kTimerId));
}

// Menu items are hit at y = index × kItemHeight + 5: index 3 is off, 2 is 4 seconds and 1 is 10
// seconds, as the start calls in milliseconds show.
TEST(AutoplayTest, MenuChoicesPlayButtonAndStops) {
    FakeNavigation navigation;
    Events events;
    std::vector<std::string> toasts;
    std::vector<bool> toggled;
    Autoplay autoplay(navigation, events.Sink(), [&](const std::string& t) { toasts.push_back(t); },
                      [&](bool on) { toggled.push_back(on); });
    PopupList menu;
    autoplay.FillMenu(menu);
    ASSERT_EQ(menu.Count(), 4);
    // "off" while stopped: only the modify event.
    menu.OnMouseUp(5, 3 * PopupList::kItemHeight + 5);
    EXPECT_EQ(events.texts, (std::vector<std::string>{"modify/auto_play/button auto_play_interval=0"}));
    EXPECT_TRUE(navigation.autoplay.empty());
    // 4 sec, then 10 sec while running: started again, no leave event.
    menu.OnMouseUp(5, 2 * PopupList::kItemHeight + 5);
    menu.OnMouseUp(5, 1 * PopupList::kItemHeight + 5);
    EXPECT_EQ(navigation.autoplay, (std::vector<std::string>{"start 4000", "start 10000"}));
    EXPECT_EQ(toasts.back(), "Autoplay with 10 sec delay");
    for (const std::string& text : events.texts) EXPECT_EQ(text.find("leave"), std::string::npos);
    // The play button while an interval runs stops it.
    autoplay.ToggleVoiceOver();
    EXPECT_EQ(navigation.autoplay.back(), "stop");
    EXPECT_EQ(events.texts.back(), "leave/auto_play/click");
    EXPECT_EQ(toasts.back(), "Autoplay stop");
    EXPECT_EQ(toggled.back(), false);
    autoplay.Stop();
    EXPECT_EQ(navigation.autoplay.size(), 3u) << "stopping twice stops once";
    // A stop the navigation made itself (a key the canvas took) shows as a stop made here, and the
    // next press of the play button starts autoplay instead of stopping it again.
    autoplay.ToggleVoiceOver();
    ASSERT_EQ(toggled.back(), true);
    navigation.autoPlaying = false;
    autoplay.Refresh();
    EXPECT_EQ(toggled.back(), false);
    EXPECT_EQ(toasts.back(), "Autoplay stop");
    EXPECT_EQ(events.texts.back(), "leave/auto_play/click");
    autoplay.ToggleVoiceOver();
    EXPECT_EQ(navigation.autoplay.back(), "voice");
    EXPECT_EQ(toggled.back(), true);
    EXPECT_TRUE(autoplay.IsRunning());
    autoplay.Stop();
    // The menu opens with the last chosen interval marked.
    autoplay.ToggleMenu();
    EXPECT_TRUE(menu.IsVisible());
    EXPECT_TRUE(menu.IsChecked(1));
    EXPECT_FALSE(menu.IsChecked(3));
}

// Each ShowText restarts the notice's timer, so one firing after the second show hides it; the
// text kept is the last one shown.
TEST(NoticeTest, ASecondShowKeepsItForAFullSecondAfterIt) {
    FakeTimers timers;
    Notice notice(timers);
    EXPECT_FALSE(notice.IsVisible());
    notice.ShowText("a");
    notice.ShowText("b");
    EXPECT_EQ(timers.Sets(Notice::kTimerId), 2) << "the second restarts the second";
    EXPECT_TRUE(notice.IsVisible());
    timers.Fire(Notice::kTimerId);
    EXPECT_FALSE(notice.IsVisible());
    EXPECT_EQ(notice.GetText(), "b");
}

TEST(WindowIconTest, BothIconsAreOpaqueTilesWithStraightAlphaAndDiffer) {
    const SurfacePtr standard = MakeWindowIcon(WindowIconKind::Standard);
    const SurfacePtr edition = MakeWindowIcon(WindowIconKind::Edition);
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(edition, nullptr);
    // Both icons are ARGB8888 surfaces, so alpha is the top byte of each pixel.
    ASSERT_EQ(standard->format->format, SDL_PIXELFORMAT_ARGB8888);
    // pitch is in bytes and each pixel takes 4, so a row holds pitch/4 pixels.
    auto pixel = [](const SurfacePtr& icon, int x, int y) {
        return static_cast<const uint32_t*>(icon->pixels)[y * icon->pitch / 4 + x];
    };
    EXPECT_EQ(pixel(standard, 0, 0) >> 24, 0u) << "the corners are clear";
    EXPECT_EQ(pixel(standard, 6, 32), 0xFF0094FAu) << "the tile's blue";
    EXPECT_EQ(pixel(edition, 6, 32), 0xFF2B2B2Eu) << "the edition's dark tile";
    EXPECT_EQ(pixel(standard, 32, 32), 0xFFFFFFFFu) << "the inner frame";
    // On the rounded edge, where alpha is partial, the colour is the tile's own, not darkened by
    // premultiplied storage.
    bool sawEdge = false;
    // Row 3 crosses the rounded corner. The first pixel there with alpha strictly between 40 and
    // 200 is tested: its blue and green bytes must be within 3 of the tile's.
    for (int x = 0; x < 64 && !sawEdge; ++x) {
        const uint32_t p = pixel(standard, x, 3);
        const uint32_t a = p >> 24;
        if (a > 40 && a < 200) {
            sawEdge = true;
            EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xFA, 3);
            EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x94, 3);
        }
    }
    EXPECT_TRUE(sawEdge);
    // A second argument of 0 gives no surface.
    EXPECT_EQ(MakeWindowIcon(WindowIconKind::Standard, 0), nullptr);
}

}  // namespace
}  // namespace talvo::host
