#pragma once
// The path length a presentation's background sound gets when it joins the first path step: it
// covers the whole path, however long. It is the largest int32_t, so a path position plus this
// length overflows; code that adds the two must widen or saturate first.

#include <cstdint>
#include <limits>

namespace talvo::tinyzdom2 {

inline constexpr int32_t kBackgroundSoundPathLength = std::numeric_limits<int32_t>::max();
static_assert(kBackgroundSoundPathLength == 2147483647);

}  // namespace talvo::tinyzdom2
