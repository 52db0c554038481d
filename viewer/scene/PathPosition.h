#pragma once
// The viewer's view of a place on the path (the document's PathPosition: step, and 0 for the
// arrival at its target or k after its k-th action): the invalid position and a flattening indexer.

#include <cstdint>

#include "document/open/PathPosition.h"

namespace talvo::viewer {

inline constexpr PathPosition kInvalidPathPosition{-1, -1};

// Both fields non-negative; says nothing about a particular path.
inline bool IsValidPosition(const PathPosition& position) { return position.step >= 0 && position.action >= 0; }

// Flattens positions into keys: stride x action + step, distinct while step < stride.
class PathPositionIndexer {
public:
    // A stride that is not positive is taken as 1.
    explicit PathPositionIndexer(int32_t stride) : stride_(stride > 0 ? stride : 1) {}
    int32_t ToIndex(const PathPosition& position) const { return stride_ * position.action + position.step; }

private:
    int32_t stride_;
};

}  // namespace talvo::viewer
