#pragma once
// The current position of a navigation system on its path, announced through a signal, and the
// lookups over a path that go with it.

#include <cstdint>
#include <vector>

#include "foundation/signal/Signal.h"
#include "viewer/scene/PathPosition.h"
#include "viewer/scene/ZPath.h"

namespace talvo::viewer {

class PathCursor {
public:
    // The path outlives the cursor.
    explicit PathCursor(const ZPath& path) : path_(&path), position_(PathPosition{0, 0}) {}

    const PathPosition& GetPosition() const { return position_.Get(); }
    Signal<PathPosition>& GetPositionSignal() { return position_; }
    int32_t GetStepCount() const { return static_cast<int32_t>(path_->GetSteps().size()); }
    // 0 on a path without steps; `step` must be in range otherwise.
    int32_t GetActionCount(int32_t step) const;

    // The position exists on the path: a step in range and a sub-step up to its action count.
    bool IsValid(const PathPosition& position) const;
    // False, and no change, for a position the path does not have; observers hear only changes.
    bool SetPosition(const PathPosition& position);
    bool Step(bool forward) { return forward ? Next() : Previous(); }
    // To the following action, else the next step; false at the end.
    bool Next();
    // To the previous action, else the last position of the previous step; false at the start.
    bool Previous();
    void Reset() { position_.Set(PathPosition{0, 0}); }

private:
    const ZPath* path_;
    Signal<PathPosition> position_;
};

bool IsValidPathPosition(const ZPath& path, const PathPosition& position);
// (i, 0) of the first step targeting the object (a null object finds the first overview step);
// invalid when none does.
PathPosition FindPathPositionOfObject(const ZPath& path, const ZObject* object);
// Some fade-in action of the path lists the object.
bool IsFadedInOnPath(const ZPath& path, const ZObject* object);
// For each step, the number of positions before it.
std::vector<int32_t> GetStepStartIndices(const ZPath& path);

}  // namespace talvo::viewer
