/*
 * Turns menu choices and the play button into calls on the navigation. Refresh then compares the
 * navigation's answer with what the button shows, so the toast, the button and the leave event
 * each fire once per real change.
 */
#include "host/controls/Autoplay.h"

namespace talvo::host {

Autoplay::Autoplay(AutoplayNavigation& navigation, UsageEventSink usage, std::function<void(const std::string&)> toast,
                   std::function<void(bool)> show_play_toggled)
    : navigation_(navigation),
      usage_(std::move(usage)),
      toast_(std::move(toast)),
      showPlayToggled_(std::move(show_play_toggled)) {}

void Autoplay::FillMenu(PopupList& menu) {
    menu_ = &menu;
    struct Item {
        const char* label;
        int32_t value;
        const char* toast;
    };
    for (const Item& item : {Item{"20 sec", 20000, "Autoplay with 20 sec delay"},
                             Item{"10 sec", 10000, "Autoplay with 10 sec delay"},
                             Item{"4 sec", 4000, "Autoplay with 4 sec delay"}, Item{"off", 0, "Autoplay stop"}}) {
        const std::string text = item.toast;
        // Each item's toast text is copied into its callback; the menu passes back the item's
        // value in milliseconds, with 0 meaning off.
        menu.AddItem(item.label, item.value, [this, text](int32_t value) { StartWithInterval(text, value); });
    }
    menu.Hide();
}

void Autoplay::StartWithInterval(const std::string& text, int32_t interval_ms) {
    if (menu_ != nullptr) menu_->Hide();
    // The interval is logged in whole seconds: 4000 ms gives 4, and off gives 0.
    if (usage_) usage_("modify", "auto_play", "button", {IntLogField("auto_play_interval", interval_ms / 1000)});
    // Stored before the off check, so the menu marks "off" after a stop chosen there.
    interval_ = interval_ms;
    if (interval_ms == 0) {
        Stop();
        return;
    }
    navigation_.StartAutoPlay(interval_ms);
    Refresh();
    if (toast_) toast_(text);
}

void Autoplay::ToggleVoiceOver() {
    if (IsRunning()) {
        Stop();
        return;
    }
    navigation_.StartAutoPlayWithVoiceover();
    Refresh();
    if (toast_) toast_("Autoplay started");
}

void Autoplay::Stop() {
    if (IsRunning()) navigation_.StopAutoPlay();
    Refresh();
}

void Autoplay::Refresh() {
    const bool running = IsRunning();
    // Only a change is acted on: a stop is told with the "Autoplay stop" toast, the button and a
    // leave event, while a start is told only with the button.
    if (running == shownRunning_) return;
    shownRunning_ = running;
    if (running) {
        if (showPlayToggled_) showPlayToggled_(true);
        return;
    }
    if (toast_) toast_("Autoplay stop");
    if (showPlayToggled_) showPlayToggled_(false);
    if (usage_) usage_("leave", "auto_play", "click", {});
}

void Autoplay::ToggleMenu() {
    if (usage_) usage_("click", "settings", "button", {});
    if (menu_ == nullptr) return;
    // Ticks the item whose value equals the last chosen interval; a voice-over start leaves that
    // interval unchanged.
    for (int32_t i = 0; i < menu_->Count(); ++i) menu_->SetChecked(i, menu_->GetValue(i) == interval_);
    if (menu_->IsVisible()) {
        menu_->Hide();
    } else {
        menu_->Show();
        menu_->SetZ(1000);
    }
}

}  // namespace talvo::host
