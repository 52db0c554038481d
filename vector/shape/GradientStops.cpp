/*
 * Turns SWF gradient records into gradient stops: it fills a ramp of kRampSize entries, tagging
 * each with the piece that set it, then emits stops only at the ends of each run of equal pieces.
 * Colours blend in linear light when `linear` is set, and each stop is converted back to sRGB.
 */
#include "vector/shape/GradientStops.h"

#include <algorithm>
#include <array>

#include "geometry/GradientRamp.h"

namespace talvo::xvg {
namespace {

constexpr int32_t kRampSize = geometry::kGradientRampSize;

struct Blend {
    float r, g, b, a;
};

// A record's colour in the space its gradient blends in.
Blend ToBlendSpace(const Color& c, bool linear) {
    if (!linear) return {c.r, c.g, c.b, c.a};
    return {geometry::SrgbToLinear(c.r), geometry::SrgbToLinear(c.g), geometry::SrgbToLinear(c.b), c.a};
}

Color FromBlendSpace(const Blend& c, bool linear) {
    if (!linear) return Color(c.r, c.g, c.b, c.a);
    return Color(geometry::LinearToSrgb(c.r), geometry::LinearToSrgb(c.g), geometry::LinearToSrgb(c.b), c.a);
}

}  // namespace

std::vector<geometry::GradientStop> RampStops(std::span<const swf::GRADRECORD> records, bool linear) {
    const size_t count = records.size();
    std::vector<geometry::GradientStop> stops;
    if (count == 0) return stops;
    // Piece 0 is the first colour's lead-in, piece i the blend into record i, and piece count the
    // last colour's tail.
    struct Entry {
        Blend colour;
        size_t piece;
    };
    std::array<Entry, kRampSize> entries{};
    const auto colourOf = [&](size_t i) { return ToBlendSpace(Color(records[i].colour.ToRGBA32()), linear); };
    int32_t next = 0;
    for (const Blend first = colourOf(0); next <= records[0].ratio; ++next) entries[next] = {first, 0};
    for (size_t i = 1; i < count && next < kRampSize; ++i) {
        const Blend a = colourOf(i - 1), b = colourOf(i);
        const float from = records[i - 1].ratio, to = records[i].ratio;
        // Takes at least the next entry, so a record at or below a ratio already filled still gets
        // a one-entry band.
        const int32_t end = std::max<int32_t>(records[i].ratio, next);
        for (; next <= end && next < kRampSize; ++next) {
            // A zero or backward span gives t = 0, the piece's start colour.
            const float t = to > from ? std::clamp((static_cast<float>(next) - from) / (to - from), 0.0f, 1.0f) : 0.0f;
            entries[next] = {{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t},
                             i};
        }
    }
    for (const Blend last = colourOf(count - 1); next < kRampSize; ++next) entries[next] = {last, count};
    // For example, ratios 0 and 255 make piece 0 cover entry 0 and piece 1 cover entries 1 to 255,
    // giving stops at 0, 1/255 and 1.
    for (int32_t begin = 0; begin < kRampSize;) {
        int32_t end = begin;
        while (end + 1 < kRampSize && entries[end + 1].piece == entries[begin].piece) ++end;
        stops.push_back({FromBlendSpace(entries[begin].colour, linear), static_cast<float>(begin) / 255.0f});
        // A one-entry run yields one stop, and a longer run yields both of its ends.
        if (end > begin) stops.push_back({FromBlendSpace(entries[end].colour, linear), static_cast<float>(end) / 255.0f});
        begin = end + 1;
    }
    return stops;
}


}  // namespace talvo::xvg
