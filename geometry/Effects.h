#pragma once
// Effects drawn over a whole subtree through an offscreen picture of it: bitmap filters (blurs,
// shadows, glows, bevels) and the blend mode the picture is composited with. Sizes are in pixels
// of the space the subtree is placed in; colours are straight RGBA.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/types/Color.h"
#include "geometry/FillStyle.h"

namespace talvo::geometry {

enum class FilterKind : uint8_t {
    DropShadow = 0,
    Blur = 1,
    Glow = 2,
    Bevel = 3,
    ColorMatrix = 4,
    GradientGlow = 5,
    GradientBevel = 6,
    Convolution = 7,
};

// Kernels with more taps are not drawn: every tap is a texture read per pixel.
inline constexpr int32_t kMaxConvolutionTaps = 15 * 15;

// Whether a kernel of width x height factors is within the taps drawn (15 x 15 is). The one test of
// the bound: what is read from a file and what is drawn both ask it.
[[nodiscard]] constexpr bool KernelWithinDrawnTaps(int32_t width, int32_t height) {
    return width >= 0 && height >= 0 && int64_t{width} * height <= kMaxConvolutionTaps;
}

struct Filter {
    FilterKind kind = FilterKind::Blur;
    Color color{0.0f, 0.0f, 0.0f, 1.0f};      // shadow and glow colour; a bevel's shadow; a
                                                // convolution's colour beyond the picture
    Color highlight{1.0f, 1.0f, 1.0f, 1.0f};  // a bevel's highlight
    float blurX = 0.0f;                         // width of one box pass
    float blurY = 0.0f;
    float angle = 0.0f;     // radians, direction of the shadow's offset
    float distance = 0.0f;  // length of the offset
    float strength = 1.0f;  // multiplies the blurred coverage
    bool inner = false;     // inside the picture's outline instead of outside
    bool knockout = false;  // the picture itself is cut out of the effect
    bool hideObject = false;  // only the effect shows, not the picture
    bool onTop = false;       // a bevel, or a gradient's effect, over the picture inside and outside
    uint8_t passes = 1;       // box passes per axis
    // A colour matrix's rows (red, green, blue, alpha), each four factors of straight R G B A and
    // an offset in 0 to 255.
    std::array<float, 20> matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    // A gradient glow's or bevel's ramp, stops sorted by offset as a gradient fill's: a glow's
    // coverage picks its colour along it; a bevel's shadow side (where a bevel puts `color`) takes
    // the far end, its highlight side the near end and its flat parts the middle.
    std::vector<GradientStop> stops;
    // A convolution: kernelWidth x kernelHeight factors row by row over straight colour, the sum
    // divided by `divisor` (0 counts as 1) and `bias` (0 to 255) added; `clamp` repeats the edge of
    // the picture beyond it, else `color` lies there; `preserveAlpha` keeps the picture's alpha.
    uint8_t kernelWidth = 0;
    uint8_t kernelHeight = 0;
    std::vector<float> kernel;
    float divisor = 1.0f;
    float bias = 0.0f;
    bool clamp = true;
    bool preserveAlpha = false;

    bool operator==(const Filter&) const = default;
};

// The compositing of a picture onto what lies below it, numbered as stored in SWF files.
enum class BlendMode : uint8_t {
    Normal = 1,
    Layer = 2,
    Multiply = 3,
    Screen = 4,
    Lighten = 5,
    Darken = 6,
    Difference = 7,
    Add = 8,
    Subtract = 9,
    Invert = 10,
    Alpha = 11,
    Erase = 12,
    Overlay = 13,
    Hardlight = 14,
};

// Normal for 0 and for codes beyond the last.
BlendMode BlendModeFromCode(uint8_t code);

// The box passes per axis a filter is drawn with (1 to 15).
int32_t FilterPasses(const Filter& filter);

// How far a filter's picture may reach beyond what it is given, on each side along x and y, in the
// units of its sizes: each box pass spreads half a box, a shadow or a bevel moves by its distance.
// An effect kept inside the outline, a colour matrix and a convolution reach no further.
glm::vec2 FilterReach(const Filter& filter);

struct EntityEffects {
    std::vector<Filter> filters;  // applied in order
    BlendMode blendMode = BlendMode::Normal;

    // Whether anything here changes the drawing: filters, or a blend mode other than normal (a
    // layer is what alpha and erase below it cut into).
    bool IsEmpty() const { return filters.empty() && blendMode == BlendMode::Normal; }
    bool operator==(const EntityEffects&) const = default;
};

// The filters' reaches one after another: each spreads what the ones before it drew.
glm::vec2 EffectsReach(const EntityEffects& effects);

}  // namespace talvo::geometry
