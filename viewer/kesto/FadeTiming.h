#pragma once
// How long the objects of a path position wait and take to fade in and out, by the kind of move.

#include "viewer/navigation/NavigationCommand.h"

namespace talvo::viewer::kesto {

struct FadeTiming {
    float delay = 0.0f;     // seconds
    float duration = 0.0f;  // seconds
};

// Both divided by `speed` when it is above 0; a speed of 0 or less keeps the table's values.
FadeTiming GetTransitionFadeTiming(TransitionType type, float speed);

}  // namespace talvo::viewer::kesto
