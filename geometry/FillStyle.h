#pragma once
// Paint of shape fills: a solid colour, a linear or radial gradient, or a bitmap fill. Styles compare
// by exact value (NaN never equal), which is what shapes use to de-duplicate their style lists.

#include <cstdint>
#include <memory>
#include <ostream>
#include <variant>
#include <vector>

#include <glm/mat3x3.hpp>

#include "foundation/types/Color.h"

namespace talvo::geometry {

// The picture a bitmap fill samples, as the geometry sees it: a handle the render models complete
// (their image model is one). The geometry only stores and compares it.
class BitmapFillImage {
public:
    virtual ~BitmapFillImage() = default;
};

enum class GradientSpread : int32_t { Pad = 0, Reflect = 1, Repeat = 2 };
// Ratio: the gradient points are relative to the shape's box (clamped to [0, 1]); point: shape units.
enum class GradientUnit : int32_t { Ratio = 0, Point = 1 };
enum class BitmapWrapMode : int32_t { Repeat = 0, Clamp = 1 };
// The colour space in which colours between two stops are blended; stop colours are sRGB either way.
enum class GradientInterpolation : int32_t { Srgb = 0, LinearRgb = 1 };

struct GradientStop {
    Color color;
    float offset = 0.0f;

    bool operator==(const GradientStop& o) const { return offset == o.offset && color == o.color; }
};

struct Gradient {
    glm::mat3 matrix{1.0f};  // shape coordinates to gradient coordinates
    std::vector<GradientStop> stops;  // sorted by offset, never empty once constructed
    // Linear: from p0 (offset 0) to p1 (offset 1). Radial: p0 is the focal point, p1 the centre.
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    float r = 0.0f;
    GradientSpread spread = GradientSpread::Pad;
    GradientUnit unit = GradientUnit::Ratio;
    GradientInterpolation interpolation = GradientInterpolation::Srgb;

    bool operator==(const Gradient& o) const;
};

struct BitmapFillDef {
    uint32_t imageId = 0;
    glm::mat3 matrix{1.0f};  // shape coordinates to image coordinates
    BitmapFillImage* imageModel = nullptr;  // supplies the pixels; not owned
    BitmapWrapMode wrapMode = BitmapWrapMode::Repeat;

    BitmapFillDef() = default;
    // `imageToShape` is stored inverted.
    BitmapFillDef(uint32_t id, BitmapFillImage* model, BitmapWrapMode wrap, const glm::mat3& imageToShape);

    bool operator==(const BitmapFillDef& o) const;
};

enum class FillKind : int32_t { None = -1, Solid = 0, Gradient = 1, Bitmap = 2 };

class FillStyle {
public:
    FillStyle() = default;  // holds nothing
    FillStyle(const Color& color) : value_(color) {}
    FillStyle(Gradient gradient) : value_(Boxed<Gradient>(std::move(gradient))) {}
    FillStyle(const BitmapFillDef& bitmap) : value_(Boxed<BitmapFillDef>(bitmap)) {}

    FillKind GetKind() const { return static_cast<FillKind>(static_cast<int32_t>(value_.index()) - 1); }
    // Null when the fill is of another kind.
    const Color* GetColor() const { return std::get_if<Color>(&value_); }
    const Gradient* GetGradient() const {
        const auto* boxed = std::get_if<Boxed<Gradient>>(&value_);
        return boxed != nullptr ? boxed->get() : nullptr;
    }
    const BitmapFillDef* GetBitmap() const {
        const auto* boxed = std::get_if<Boxed<BitmapFillDef>>(&value_);
        return boxed != nullptr ? boxed->get() : nullptr;
    }

    // Moves the paint with geometry transformed by x' = a x + b y + e, y' = c x + d y + f; solid
    // colours do not change.
    void Transform(double a, double b, double c, double d, double e, double f);

    bool operator==(const FillStyle& o) const { return value_ == o.value_; }
    bool operator!=(const FillStyle& o) const { return !(*this == o); }

private:
    // Gradients and bitmap fills live on the heap, so that a fill is no larger than a colour and
    // its handle: shapes keep their fills inline, and most shapes of a drawing are thousands of
    // small solid ones. A boxed value copies and compares as the value itself.
    template <typename T>
    class Boxed {
    public:
        explicit Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}
        Boxed(const Boxed& o) : value_(std::make_unique<T>(*o.value_)) {}
        Boxed(Boxed&&) noexcept = default;
        Boxed& operator=(const Boxed& o) {
            if (this != &o) value_ = std::make_unique<T>(*o.value_);
            return *this;
        }
        Boxed& operator=(Boxed&&) noexcept = default;
        // Never null: a boxed value moved from is only destroyed or assigned to.
        T* get() const { return value_.get(); }
        bool operator==(const Boxed& o) const { return *value_ == *o.value_; }

    private:
        std::unique_ptr<T> value_;
    };

    std::variant<std::monostate, Color, Boxed<Gradient>, Boxed<BitmapFillDef>> value_;
};

// The constructor every gradient goes through: stops clamped to [0, 1] and sorted stably (one opaque
// black stop when none is given), points clamped for the ratio unit, the radius at least 0, and the
// gradient-to-shape matrix stored inverted.
FillStyle CreateGradient(float x0, float y0, float x1, float y1, float r, std::vector<GradientStop> stops,
                         GradientSpread spread, GradientUnit unit, const glm::mat3& gradientToShape,
                         GradientInterpolation interpolation = GradientInterpolation::Srgb);
FillStyle CreateLinearGradient(float x0, float y0, float x1, float y1, std::vector<GradientStop> stops,
                               GradientSpread spread, GradientUnit unit,
                               GradientInterpolation interpolation = GradientInterpolation::Srgb);
FillStyle CreateRadialGradient(float cx, float cy, float radius, float fx, float fy, std::vector<GradientStop> stops,
                               GradientSpread spread, GradientUnit unit);
FillStyle CreateRadialGradient(float cx, float cy, float radius, float fx, float fy, const glm::mat3& gradientToShape,
                               std::vector<GradientStop> stops, GradientSpread spread, GradientUnit unit,
                               GradientInterpolation interpolation = GradientInterpolation::Srgb);
// From `top` at the top (offset 0) to `bottom` at the bottom of the shape's box.
FillStyle CreateVerticalGradient(const Color& top, const Color& bottom);

// Inverse by cofactors, without a singularity test (a singular matrix gives non-finite elements).
glm::mat3 CofactorInverse(const glm::mat3& m);

// "Gradient(x0=0, y0=0, x1=0, y1=1, r=0, spread=pad, unit=ratiostops={(o=0, c=Color(...)), ...}"
// (the stop list follows the unit directly, as the log readers expect).
std::ostream& operator<<(std::ostream& out, const Gradient& g);
// "BitmapFillDef(image_model=0x..., wrap_mode=repeat)".
std::ostream& operator<<(std::ostream& out, const BitmapFillDef& b);
// The text of the colour, gradient or bitmap fill held; "FillStyle()" when empty.
std::ostream& operator<<(std::ostream& out, const FillStyle& f);

}  // namespace talvo::geometry
