/*
 * Looks up a fixed delay and duration for each transition kind and scales both by the speed;
 * Instant and any kind the switch does not list stay at zero.
 */
#include "viewer/kesto/FadeTiming.h"

namespace talvo::viewer::kesto {

FadeTiming GetTransitionFadeTiming(TransitionType type, float speed) {
    FadeTiming timing;
    switch (type) {
        case TransitionType::PageFade: timing = {0.15f, 0.2f}; break;
        case TransitionType::FlyToOverview: timing = {0.25f, 0.3f}; break;
        case TransitionType::FlyToTopic: timing = {0.45f, 0.3f}; break;
        case TransitionType::Action: timing = {0.0f, 0.28f}; break;
        case TransitionType::ViewModeFade: timing = {0.0f, 0.5f}; break;
        case TransitionType::Instant: break;
    }
    // Example: FlyToTopic at speed 2 gives a delay of 0.225 s and a duration of 0.15 s, so the
    // fade runs twice as fast.
    if (speed > 0.0f) timing = {timing.delay / speed, timing.duration / speed};
    return timing;
}

}  // namespace talvo::viewer::kesto
