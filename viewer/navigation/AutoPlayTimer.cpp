/*
 * Update checks in order. Timed mode holds while step media plays and steps when the video reports
 * ended. Voice-over mode steps once the audio is not playing and the video reports ended. After
 * that the clock runs only outside video and flight, and in voice-over mode only after the step
 * audio has begun.
 */
#include "viewer/navigation/AutoPlayTimer.h"

#include <algorithm>
#include <cmath>

#include "viewer/navigation/INavigationSystem.h"

namespace talvo::viewer {

namespace {
constexpr int32_t kDefaultVoiceoverIntervalMs = 4000;
}

bool AutoPlayTimer::CanPlayPath() const {
    const int steps = navigator_.GetStepCount();
    // A single step is worth playing only if it has sub-steps to reveal.
    return steps > 1 || (steps == 1 && navigator_.GetSubStepCount(0) > 0);
}

void AutoPlayTimer::StartAutoPlay(int32_t intervalMs) {
    if (intervalMs <= 0 || !CanPlayPath()) return;
    mode_ = AutoPlayMode::Timed;
    interval_.Set(intervalMs);
    elapsedMs_ = 0.0f;
}

void AutoPlayTimer::StartAutoPlayWithVoiceover() {
    if (!CanPlayPath()) return;
    mode_ = AutoPlayMode::Voiceover;
    UpdateVoiceoverInterval();
    elapsedMs_ = 0.0f;
    audioStarted_ = false;
}

void AutoPlayTimer::StopAutoPlay() {
    mode_ = AutoPlayMode::Off;
    interval_.Set(0);
    elapsedMs_ = 0.0f;
    audioStarted_ = false;
}

void AutoPlayTimer::UpdateVoiceoverInterval() {
    const PathPosition position = navigator_.GetCurrentPathPosition();
    const int32_t duration = navigator_.GetStepAudioDuration(position);
    const int32_t actions = navigator_.GetSubStepCount(position.step);
    int32_t interval = kDefaultVoiceoverIntervalMs;
    if (duration > 0) {
        // The audio is spread over the step and its actions. For example, 9000 ms with 2 actions
        // gives 9000 / 3 + 0.5, truncated to 3000 ms. With no actions, 2500 ms is raised to the
        // 4000 ms floor.
        interval = actions <= 0 ? std::max(duration, kDefaultVoiceoverIntervalMs)
                                : static_cast<int32_t>(static_cast<float>(duration) / static_cast<float>(actions + 1) + 0.5f);
    }
    interval_.Set(interval);
}

bool AutoPlayTimer::IsAtEnd() const {
    const PathPosition position = navigator_.GetCurrentPathPosition();
    return position.action >= navigator_.GetSubStepCount(position.step) && position.step >= navigator_.GetStepCount() - 1;
}

bool AutoPlayTimer::Advance() {
    audioStarted_ = false;
    if (IsAtEnd()) {
        if (mode_ == AutoPlayMode::Voiceover) {
            StopAutoPlay();
            return false;
        }
        // Timed mode starts over from the first step.
        navigator_.HandleCommand(NavigationCommand::GoToPath({0, 0}));
    } else {
        navigator_.HandleCommand(NavigationCommand::Step(true));
    }
    // The command may have stopped the timer (a system may react to its own steps).
    return mode_ != AutoPlayMode::Off;
}

void AutoPlayTimer::Update(double timeSeconds) {
    if (lastTime_ < 0.0) lastTime_ = timeSeconds;
    // The clock is read even while off, so a later start does not count the idle time; the first
    // call gives a step of zero.
    const auto dt = static_cast<float>((timeSeconds - lastTime_) * 1000.0);
    lastTime_ = timeSeconds;
    if (mode_ == AutoPlayMode::Off) return;

    if (mode_ == AutoPlayMode::Timed && navigator_.IsStepMediaPlaying()) {
        if (navigator_.IsVideoEnded()) {
            Advance();
            elapsedMs_ = 0.0f;
        }
        return;
    }
    if (mode_ == AutoPlayMode::Voiceover && !navigator_.IsAudioPlaying() && navigator_.IsVideoEnded()) {
        const bool running = Advance();
        elapsedMs_ = 0.0f;
        if (!running) return;
        UpdateVoiceoverInterval();
    }

    if (navigator_.IsVideoActive() || navigator_.IsInFlight()) return;
    if (mode_ == AutoPlayMode::Voiceover) {
        if (navigator_.IsAudioPlaying()) audioStarted_ = true;
        // With step audio, the clock waits until the audio has been seen playing. audioStarted_
        // then stays set, so the wait does not return after the audio ends.
        if (navigator_.GetStepAudioDuration(navigator_.GetCurrentPathPosition()) != 0 && !audioStarted_) return;
    }
    elapsedMs_ += dt;
    const auto interval = static_cast<float>(interval_.Get());
    if (elapsedMs_ < interval) return;
    if (!Advance()) return;
    // Overshoot carries over: 3100 ms against a 3000 ms interval leaves 100 ms.
    elapsedMs_ = interval > 0.0f ? std::fmod(elapsedMs_, interval) : 0.0f;
    if (mode_ == AutoPlayMode::Voiceover) UpdateVoiceoverInterval();
}

}  // namespace talvo::viewer
