/*
 * Plain integer value types compared member by member. The constructors store what they are given
 * without checking sign or zero, and Clear resets every field to zero.
 */
#pragma once
// Small integer value types: a ratio, a pixel size and a pixel rectangle.

#include <cstdint>
#include <ostream>

#include <glm/vec2.hpp>

namespace talvo {

struct Ratio {
    int32_t numerator = 0;
    int32_t denominator = 0;

    Ratio() = default;
    // A single value fills both terms, so Ratio(5) is 5/5; the default is 0/0.
    explicit Ratio(int32_t a) : numerator(a), denominator(a) {}
    Ratio(int32_t a, int32_t b) : numerator(a), denominator(b) {}
    void Clear() { *this = Ratio(); }

    bool operator==(const Ratio&) const = default;
};

struct Size2i {
    int32_t width = 0;
    int32_t height = 0;

    Size2i() = default;
    // One value gives a square: Size2i(64) is 64 by 64.
    explicit Size2i(int32_t a) : width(a), height(a) {}
    Size2i(int32_t w, int32_t h) : width(w), height(h) {}
    void Clear() { *this = Size2i(); }

    bool operator==(const Size2i&) const = default;
};

struct Rect2i {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    Rect2i() = default;
    Rect2i(int32_t x0, int32_t y0, int32_t w, int32_t h) : x(x0), y(y0), width(w), height(h) {}
    // The rectangle starts at the origin, (0, 0).
    explicit Rect2i(Size2i size) : width(size.width), height(size.height) {}
    Rect2i(glm::ivec2 origin, Size2i size) : x(origin.x), y(origin.y), width(size.width), height(size.height) {}
    void Clear() { *this = Rect2i(); }

    bool operator==(const Rect2i&) const = default;
};

// "Ratio(16, 9)", "Size2i(640, 480)", "Rect2i(0, 0, 640, 480)".
std::ostream& operator<<(std::ostream& out, const Ratio& r);
std::ostream& operator<<(std::ostream& out, const Size2i& s);
std::ostream& operator<<(std::ostream& out, const Rect2i& r);

}  // namespace talvo
