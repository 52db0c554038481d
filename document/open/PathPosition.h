#pragma once
// A place on the presentation path: a step, and within it 0 for the step itself or j + 1 for its
// action j. Ordered by step, then by action.

#include <compare>
#include <cstdint>
#include <ostream>

namespace talvo::viewer {

struct PathPosition {
    int32_t step = 0;
    int32_t action = 0;

    friend auto operator<=>(const PathPosition&, const PathPosition&) = default;
    friend std::ostream& operator<<(std::ostream& out, const PathPosition& p) {
        return out << '(' << p.step << ", " << p.action << ')';
    }
};

}  // namespace talvo::viewer
