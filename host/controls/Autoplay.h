#pragma once
// Autoplay as the user drives it: the interval menu (20 s, 10 s, 4 s, off), the voice-over play
// button, a toast for each change and the usage events; any step the user takes stops it.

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
    [[nodiscard]] bool IsRunning() const { return running_; }
    [[nodiscard]] int32_t GetInterval() const { return interval_; }

private:
    AutoplayNavigation& navigation_;
    UsageEventSink usage_;
    std::function<void(const std::string&)> toast_;
    std::function<void(bool)> showPlayToggled_;
    PopupList* menu_ = nullptr;
    bool running_ = false;
    // The interval the menu marks: the last one chosen, "off" at first.
    int32_t interval_ = 0;
};

}  // namespace talvo::host
