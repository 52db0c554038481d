/*
 * Moves a cursor over a path's positions, where a step with n actions has the n + 1 positions 0
 * through n. Every move of the cursor goes through its position signal. The free functions answer
 * lookups over a path without a cursor of their own.
 */
#include "viewer/navigation/PathCursor.h"

#include <algorithm>

namespace talvo::viewer {

int32_t PathCursor::GetActionCount(int32_t step) const {
    // A path without steps answers 0 before any indexing, so IsValid and the moves hold on an
    // empty path.
    if (path_->GetSteps().empty()) return 0;
    return static_cast<int32_t>(path_->GetSteps()[static_cast<size_t>(step)].actions.size());
}

bool PathCursor::IsValid(const PathPosition& position) const {
    const auto& steps = path_->GetSteps();
    if (steps.empty()) return false;
    // The cast to unsigned turns a negative step into a huge value, so one comparison rejects both
    // a negative step and one past the end.
    if (static_cast<uint32_t>(position.step) >= steps.size()) return false;
    if (position.action < 0) return false;
    // The action may equal the action count, since position (s, n) follows the step's nth action;
    // a step with 2 actions has valid actions 0, 1 and 2.
    return position.action <= GetActionCount(position.step);
}

bool PathCursor::SetPosition(const PathPosition& position) {
    if (!IsValid(position)) return false;
    position_.Set(position);
    return true;
}

bool PathCursor::Next() {
    const PathPosition p = GetPosition();
    if (!IsValid(p)) return false;
    if (p.action < GetActionCount(p.step)) {
        position_.Set(PathPosition{p.step, p.action + 1});
    } else if (p.step < GetStepCount() - 1) {
        position_.Set(PathPosition{p.step + 1, 0});
    } else {
        return false;
    }
    return true;
}

bool PathCursor::Previous() {
    const PathPosition p = GetPosition();
    if (!IsValid(p)) return false;
    if (p.action > 0) {
        position_.Set(PathPosition{p.step, p.action - 1});
    } else if (p.step > 0) {
        // Going back from position 0 lands on the last position of the previous step, mirroring
        // Next: (1, 0) goes to (0, 2) when step 0 has 2 actions.
        position_.Set(PathPosition{p.step - 1, GetActionCount(p.step - 1)});
    } else {
        return false;
    }
    return true;
}

// A temporary cursor is built only to reuse its check; its own position plays no part.
bool IsValidPathPosition(const ZPath& path, const PathPosition& position) { return PathCursor(path).IsValid(position); }

PathPosition FindPathPositionOfObject(const ZPath& path, const ZObject* object) {
    const auto& steps = path.GetSteps();
    for (size_t i = 0; i < steps.size(); ++i) {
        // The first match wins, so an object targeted by several steps reports its earliest step.
        if (steps[i].target == object) return PathPosition{static_cast<int32_t>(i), 0};
    }
    return kInvalidPathPosition;
}

bool IsFadedInOnPath(const ZPath& path, const ZObject* object) {
    for (const PathStep& step : path.GetSteps()) {
        for (const ZPathAction& action : step.actions) {
            const auto* fade = std::get_if<FadeAction>(&action.action);
            // Only fade-in actions count; a fade-out that lists the object does not.
            if (fade != nullptr && fade->fadeIn &&
                std::find(fade->objects.begin(), fade->objects.end(), object) != fade->objects.end()) {
                return true;
            }
        }
    }
    return false;
}

std::vector<int32_t> GetStepStartIndices(const ZPath& path) {
    std::vector<int32_t> starts;
    int32_t count = 0;
    for (const PathStep& step : path.GetSteps()) {
        starts.push_back(count);
        // Each step takes its action count plus one positions, so steps with 2, 0 and 3 actions
        // start at 0, 3 and 4.
        count += static_cast<int32_t>(step.actions.size()) + 1;
    }
    return starts;
}

}  // namespace talvo::viewer
