/*
 * FixedValue wraps a raw integer together with its scale `One`, and the Tag parameter keeps Twips,
 * Fixed8 and Fixed as distinct types. Comparisons look only at the raw values. Each arithmetic
 * operator widens to int64_t and then narrows through Make, so every result is stored back at the
 * raw width. The float and double conversions divide by `One` and are explicit.
 */
#pragma once
// The SWF's fixed-point numbers, kept in their raw form: twips (1/20 pixel), 8.8 and 16.16 values.
// Arithmetic works on the raw values; products and quotients are taken in 64 bits and truncated
// toward zero.

#include <cstdint>

namespace talvo::xvg::swf {

// Raw is the stored width, One is the raw value of 1.0, and Tag only separates the types.
template <class Raw, int64_t One, class Tag>
class FixedValue {
public:
    static constexpr int64_t kOne = One;

    constexpr FixedValue() = default;
    constexpr explicit FixedValue(Raw raw) : raw_(raw) {}
    constexpr Raw GetRaw() const { return raw_; }

    friend constexpr bool operator==(FixedValue a, FixedValue b) { return a.raw_ == b.raw_; }
    friend constexpr bool operator!=(FixedValue a, FixedValue b) { return a.raw_ != b.raw_; }
    friend constexpr bool operator<(FixedValue a, FixedValue b) { return a.raw_ < b.raw_; }
    friend constexpr bool operator>(FixedValue a, FixedValue b) { return a.raw_ > b.raw_; }
    friend constexpr bool operator<=(FixedValue a, FixedValue b) { return a.raw_ <= b.raw_; }
    friend constexpr bool operator>=(FixedValue a, FixedValue b) { return a.raw_ >= b.raw_; }

    // Negating the smallest raw value wraps back to itself: Fixed8 -32768 becomes 32768, which
    // narrows to -32768.
    constexpr FixedValue operator-() const { return Make(-static_cast<int64_t>(raw_)); }
    friend constexpr FixedValue operator+(FixedValue a, FixedValue b) {
        return Make(static_cast<int64_t>(a.raw_) + b.raw_);
    }
    friend constexpr FixedValue operator-(FixedValue a, FixedValue b) {
        return Make(static_cast<int64_t>(a.raw_) - b.raw_);
    }
    // A product of two 32-bit raws fits in 64 bits before the division. Fixed 1.5 (98304) times
    // 2.0 (131072) gives 98304*131072/65536 = 196608, which is 3.0. Twips -7 times 3 gives -21/20
    // = -1, truncated toward zero and not rounded down to -2.
    friend constexpr FixedValue operator*(FixedValue a, FixedValue b) {
        return Make(static_cast<int64_t>(a.raw_) * b.raw_ / One);
    }
    // Division by zero gives 0 rather than a trap.
    friend constexpr FixedValue operator/(FixedValue a, FixedValue b) {
        // The dividend is scaled up before dividing. Fixed8 1.0 (256) divided by 3.0 (768) gives
        // 256*256/768 = 85 raw, about 0.332.
        return b.raw_ == 0 ? FixedValue() : Make(static_cast<int64_t>(a.raw_) * One / b.raw_);
    }
    constexpr FixedValue& operator+=(FixedValue b) { return *this = *this + b; }
    constexpr FixedValue& operator-=(FixedValue b) { return *this = *this - b; }
    constexpr FixedValue& operator*=(FixedValue b) { return *this = *this * b; }
    constexpr FixedValue& operator/=(FixedValue b) { return *this = *this / b; }

    // The conversions are explicit, so a FixedValue never turns into a float or double in
    // arithmetic without a cast.
    constexpr explicit operator double() const { return static_cast<double>(raw_) / static_cast<double>(One); }
    constexpr explicit operator float() const { return static_cast<float>(raw_) / static_cast<float>(One); }
    constexpr double ToDouble() const { return static_cast<double>(*this); }
    constexpr float ToFloat() const { return static_cast<float>(*this); }

private:
    // Out-of-range results wrap to the raw width, as the raw integer arithmetic would.
    static constexpr FixedValue Make(int64_t value) {
        // Narrowing through uint64_t is a modulo reduction. Fixed8 32767 + 1 gives 32768, which is
        // stored as -32768.
        return FixedValue(static_cast<Raw>(static_cast<uint64_t>(value)));
    }
    Raw raw_ = 0;
};

struct TwipsTag;
struct Fixed8Tag;
struct FixedTag;
using Twips = FixedValue<int32_t, 20, TwipsTag>;
using Fixed8 = FixedValue<int16_t, 256, Fixed8Tag>;
using Fixed = FixedValue<int32_t, 65536, FixedTag>;

}  // namespace talvo::xvg::swf
