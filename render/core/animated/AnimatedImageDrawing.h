#pragma once
// How a GIF or ZEB resource is drawn into a render context: the placeholder until its first frame
// is composed, then (with image animation on) the clock advanced to the display time and the
// current frame drawn; the result says when the picture changes next, so that the caller can keep
// the earliest such time of everything it drew as the time of its next draw.

#include <cstdint>
#include <limits>

#include "foundation/types/IntegerGeometry.h"

namespace talvo::render {

class GIFImage;
class RenderContext;
class ZEBImage;
class ZEBImageImpl;

struct AnimatedImageDraw {
    bool drewFrame = false;  // a frame of the animation (not the placeholder, not nothing)
    double nextFrameTime = std::numeric_limits<double>::infinity();
};

struct AnimatedImageTarget {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    double displayTime = 0.0;  // seconds
    bool animate = true;
};

AnimatedImageDraw DrawGIFImage(RenderContext& context, GIFImage& gif, const AnimatedImageTarget& target);

// `screenSize` is the image's projected size in pixels, which picks the level; `lastLevel` is the
// level drawn last time (-1 for none) and is updated.
AnimatedImageDraw DrawZEBImage(RenderContext& context, ZEBImage& zeb, const AnimatedImageTarget& target,
                               const Size2i& screenSize, int32_t& lastLevel);

// The level wanted for that projected size: the largest index >= 1 that still covers it, else 0.
int32_t ChooseZEBLevel(const ZEBImage& zeb, const Size2i& screenSize);
int32_t ChooseZEBLevel(const ZEBImageImpl& zeb, const Size2i& screenSize);

// The level an animating ZEB image shows when `wanted` is the level its size asks for: the first
// ready level from `wanted` towards the larger ones, else the next smaller one when ready, else
// the level drawn last time (`lastLevel`, -1 for none) while it has frames, else the first level
// with frames; -1 when no level has any.
int32_t PickZEBDrawLevel(const ZEBImageImpl& zeb, int32_t wanted, int32_t lastLevel);

}  // namespace talvo::render
