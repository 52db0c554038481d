#pragma once
// A gradient's colours sampled into a ramp of 256 entries, one per ratio: entry i is the colour at
// offset i / 255, which is what the fill shader looks up (the spread mode folds its offsets into
// 0..1 before the lookup). Stops blend in the gradient's interpolation space; two stops at one
// offset make a hard edge that the later colour takes from that offset on.

#include <array>
#include <cstdint>

#include "geometry/FillStyle.h"

namespace talvo::geometry {

inline constexpr int32_t kGradientRampSize = 256;

// Straight-alpha RGBA, 8 bits a channel, entry by entry.
using GradientRamp = std::array<uint8_t, 4 * kGradientRampSize>;

GradientRamp SampleGradientRamp(const Gradient& gradient);

// sRGB to linear light and back, per channel in 0..1.
float SrgbToLinear(float c);
float LinearToSrgb(float c);

}  // namespace talvo::geometry
