/*
 * Filter records as a small class hierarchy. Each concrete struct's default constructor hands its
 * own FilterKind to the FILTER base, so code holding a FILTER pointer can switch on `kind` and
 * downcast to the matching struct. GRADIENTBEVELFILTER adds no fields: it reuses the gradient-glow
 * layout through a protected constructor that sets a different kind.
 */
#pragma once
// The filter list of PLACEOBJECT3 and DEFINEBUTTON2.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "vector/swf/Records.h"

namespace talvo::xvg::swf {

// Each value is set by exactly one constructor below; GradientGlow and GradientBevel share the
// GRADIENTGLOWFILTER layout.
enum class FilterKind : int32_t {
    DropShadow = 0,
    Blur = 1,
    Glow = 2,
    Bevel = 3,
    GradientGlow = 4,
    Convolution = 5,
    ColorMatrix = 6,
    GradientBevel = 7,
};

// The virtual destructor lets a unique_ptr<FILTER> destroy the derived record, including the
// vectors some of them own.
struct FILTER {
    explicit FILTER(FilterKind k) : kind(k) {}
    virtual ~FILTER() = default;
    FilterKind kind;
};

struct DROPSHADOWFILTER final : FILTER {
    DROPSHADOWFILTER() : FILTER(FilterKind::DropShadow) {}
    RGBA colour;
    Fixed blur_x, blur_y, angle, distance;
    Fixed8 strength;
    bool inner_shadow = false, knockout = false, composite = false;
    uint8_t passes = 0;
};

struct BLURFILTER final : FILTER {
    BLURFILTER() : FILTER(FilterKind::Blur) {}
    Fixed blur_x, blur_y;
    uint8_t passes = 0;
};

struct GLOWFILTER final : FILTER {
    GLOWFILTER() : FILTER(FilterKind::Glow) {}
    RGBA colour;
    Fixed blur_x, blur_y;
    Fixed8 strength;
    bool inner_glow = false, knockout = false, composite = false;
    uint8_t passes = 0;
};

struct BEVELFILTER final : FILTER {
    BEVELFILTER() : FILTER(FilterKind::Bevel) {}
    RGBA shadow_colour, highlight_colour;
    Fixed blur_x, blur_y, angle, distance;
    Fixed8 strength;
    bool inner_shadow = false, knockout = false, composite = false, on_top = false;
    uint8_t passes = 0;
};

// This struct is not final because GRADIENTBEVELFILTER derives from it; the public constructor
// always sets GradientGlow.
struct GRADIENTGLOWFILTER : FILTER {
    GRADIENTGLOWFILTER() : FILTER(FilterKind::GradientGlow) {}
    uint8_t count = 0;
    std::vector<RGBA> colours;
    std::vector<uint8_t> ratios;
    Fixed blur_x, blur_y, angle, distance;
    Fixed8 strength;
    bool inner_shadow = false, knockout = false, composite = false, on_top = false;
    uint8_t passes = 0;

protected:
    // Lets a derived struct keep this layout under its own kind.
    explicit GRADIENTGLOWFILTER(FilterKind k) : FILTER(k) {}
};

struct GRADIENTBEVELFILTER final : GRADIENTGLOWFILTER {
    GRADIENTBEVELFILTER() : GRADIENTGLOWFILTER(FilterKind::GradientBevel) {}
};

struct CONVOLUTIONFILTER final : FILTER {
    CONVOLUTIONFILTER() : FILTER(FilterKind::Convolution) {}
    uint8_t matrix_x = 0, matrix_y = 0;
    std::vector<float> matrix;  // row by row
    float divisor = 0.0f, bias = 0.0f;
    bool clamp = false, preserve_alpha = false;
    RGBA default_colour;
};

struct COLORMATRIXFILTER final : FILTER {
    COLORMATRIXFILTER() : FILTER(FilterKind::ColorMatrix) {}
    // The braces zero all 20 entries, so a default-built filter holds an all-zero matrix.
    std::array<float, 20> matrix{};
};

// Null for an unknown filter id, whose data is left unread.
std::unique_ptr<FILTER> ReadFilter(SWFStream& stream);
// Null entries stand for unknown filters.
std::vector<std::unique_ptr<FILTER>> ReadFilterList(SWFStream& stream);

}  // namespace talvo::xvg::swf
