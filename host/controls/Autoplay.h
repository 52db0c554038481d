#pragma once
// Autoplay as the user drives it: the interval menu (20 s, 10 s, 4 s, off), the voice-over play
// button, a toast for each change and the usage events; any step the user takes stops it. Whether
// autoplay runs is the navigation's to say: input that goes to the canvas stops it there, and the
// button, toast and event follow from Refresh as they do from a stop made here.

#include <cstdint>
#include <functional>
#include <string>

#include "host/controls/Controls.h"
#include "host/controls/SeekBar.h"

namespace talvo::host {

class AutoplayNavigation {
public:
    virtual ~AutoplayNavigation() = default;
    virtual void StartAutoPlay(int32_t interval_ms) = 0;
    virtual void StartAutoPlayWithVoiceover() = 0;
    virtual void StopAutoPlay() = 0;
    [[nodiscard]] virtual bool IsAutoPlaying() = 0;
};

class Autoplay {
public:
    Autoplay(AutoplayNavigation& navigation, UsageEventSink usage, std::function<void(const std::string&)> toast,
             std::function<void(bool)> show_play_toggled);

    // Adds the four interval items to the menu, which this object then opens and closes.
    void FillMenu(PopupList& menu);
    void StartWithInterval(const std::string& text, int32_t interval_ms);
    void ToggleVoiceOver();
    void Stop();
    void ToggleMenu();
    // The navigation started or stopped autoplay, whoever asked it to: the button shows it, and a
    // stop is told as any stop is.
    void Refresh();
    [[nodiscard]] bool IsRunning() const { return navigation_.IsAutoPlaying(); }
    [[nodiscard]] int32_t GetInterval() const { return interval_; }

private:
    AutoplayNavigation& navigation_;
    UsageEventSink usage_;
    std::function<void(const std::string&)> toast_;
    std::function<void(bool)> showPlayToggled_;
    PopupList* menu_ = nullptr;
    // What the play button shows; Refresh brings it in line with the navigation.
    bool shownRunning_ = false;
    // The interval the menu marks: the last one chosen, "off" at first.
    int32_t interval_ = 0;
};

}  // namespace talvo::host
