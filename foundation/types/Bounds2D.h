#pragma once
// Axis-aligned bounds of float or double points. Bounds may be empty (min > max on an axis); the
// canonical empty value, from which bounds are grown, has min at the type's largest finite value and
// max at its negative, so extending it by anything gives exactly that thing.

#include <cstddef>
#include <limits>
#include <ostream>

#include <glm/vec2.hpp>

namespace talvo {

template <class T>
struct TBounds2D {
    using Vec = glm::vec<2, T>;

    Vec min{std::numeric_limits<T>::max()};
    Vec max{-std::numeric_limits<T>::max()};

    TBounds2D() = default;
    explicit TBounds2D(Vec p) : min(p), max(p) {}
    TBounds2D(Vec a, Vec b) : min(a), max(b) {}
    explicit TBounds2D(T s) : min(s), max(s) {}
    TBounds2D(T a, T b) : min(a), max(b) {}

    static TBounds2D FromOriginSize(Vec origin, Vec size) { return TBounds2D(origin, origin + size); }
    static TBounds2D FromCenterSize(Vec center, Vec size) {
        Vec half = size / T(2);
        return TBounds2D(center - half, center + half);
    }
    static TBounds2D FromPoints(const Vec* points, std::size_t count) {
        TBounds2D b;
        for (std::size_t i = 0; i < count; ++i) b.Extend(points[i]);
        return b;
    }

    Vec& GetMin() { return min; }
    const Vec& GetMin() const { return min; }
    Vec& GetMax() { return max; }
    const Vec& GetMax() const { return max; }
    Vec GetCenter() const { return (min + max) / T(2); }
    Vec GetSize() const { return max - min; }
    T GetWidth() const { return max.x - min.x; }
    T GetHeight() const { return max.y - min.y; }
    T GetArea() const { return (min.x >= max.x || min.y >= max.y) ? T(0) : GetWidth() * GetHeight(); }
    T GetAspectRatio() const {
        T w = GetWidth(), h = GetHeight();
        return (w <= T(0) || h <= T(0)) ? T(0) : w / h;
    }
    bool IsEmpty() const { return min.x > max.x || min.y > max.y; }

    void Reset() { *this = TBounds2D(); }
    void SetZero() { min = max = Vec(T(0)); }

    // Ties and NaN candidates keep the current value.
    void ExtendX(T x) {
        if (x < min.x) min.x = x;
        if (x > max.x) max.x = x;
    }
    void ExtendY(T y) {
        if (y < min.y) min.y = y;
        if (y > max.y) max.y = y;
    }
    void Extend(Vec p) {
        ExtendX(p.x);
        ExtendY(p.y);
    }
    void Extend(const TBounds2D& b) {
        if (b.min.x < min.x) min.x = b.min.x;
        if (b.min.y < min.y) min.y = b.min.y;
        if (b.max.x > max.x) max.x = b.max.x;
        if (b.max.y > max.y) max.y = b.max.y;
    }

    // (min.x, min.y), (max.x, min.y), (max.x, max.y), (min.x, max.y).
    void GetCorners(Vec corners[4]) const {
        corners[0] = min;
        corners[1] = Vec(max.x, min.y);
        corners[2] = max;
        corners[3] = Vec(min.x, max.y);
    }

    // Edges count as inside.
    bool Contains(const TBounds2D& b) const {
        return b.min.x >= min.x && b.min.y >= min.y && b.max.x <= max.x && b.max.y <= max.y;
    }
    bool Contains(Vec p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
    // Only overlapping interiors intersect; touching edges do not.
    bool Intersects(const TBounds2D& b) const {
        return max.x > b.min.x && b.max.x > min.x && max.y > b.min.y && b.max.y > min.y;
    }
    TBounds2D GetIntersection(const TBounds2D& b) const {
        TBounds2D r = *this;
        r.Intersect(b);
        return r;
    }
    void Intersect(const TBounds2D& b) {
        if (b.min.x > min.x) min.x = b.min.x;
        if (b.min.y > min.y) min.y = b.min.y;
        if (b.max.x < max.x) max.x = b.max.x;
        if (b.max.y < max.y) max.y = b.max.y;
    }

    TBounds2D Inflated(T d) const { return TBounds2D(min - d, max + d); }
    void Inflate(T d) { *this = Inflated(d); }
    TBounds2D Translated(Vec v) const { return TBounds2D(min + v, max + v); }
    void Translate(Vec v) { *this = Translated(v); }

    TBounds2D operator*(T s) const { return TBounds2D(min * s, max * s); }
    TBounds2D operator*(Vec s) const { return TBounds2D(min * s, max * s); }
    TBounds2D ScaledAboutCenter(T k) const { return ScaledAboutCenter(Vec(k)); }
    TBounds2D ScaledAboutCenter(Vec k) const {
        Vec c = GetCenter();
        return TBounds2D(c + (min - c) * k, c + (max - c) * k);
    }

    bool operator==(const TBounds2D&) const = default;
};

// "Bounds2D(vec2(0.000000, 0.000000), vec2(1.000000, 1.000000))" (GLM's text of the corners; "dvec2" for doubles).
std::ostream& operator<<(std::ostream& out, const TBounds2D<float>& b);
std::ostream& operator<<(std::ostream& out, const TBounds2D<double>& b);

extern template struct TBounds2D<float>;
extern template struct TBounds2D<double>;

}  // namespace talvo
