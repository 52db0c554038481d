#include "vector/shape/SWFShapeExporter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "foundation/log/Log.h"
#include "render/geometry/GradientRamp.h"
#include "vector/swf/Conversions.h"

namespace talvo::xvg {
namespace {

// The gradient square spans -16384 to 16384 units in gradient space.
constexpr float kGradientHalfSize = 16384.0f;

const Color kMissingFill(1.0f, 0.0f, 1.0f, 1.0f);

constexpr uint8_t kInterpolationLinearRGB = 1;
constexpr int32_t kRampSize = render::kGradientRampSize;

struct Blend {
    float r, g, b, a;
};

// A record's colour in the space its gradient blends in.
Blend ToBlendSpace(const Color& c, bool linear) {
    if (!linear) return {c.r, c.g, c.b, c.a};
    return {render::SrgbToLinear(c.r), render::SrgbToLinear(c.g), render::SrgbToLinear(c.b), c.a};
}

Color FromBlendSpace(const Blend& c, bool linear) {
    if (!linear) return Color(c.r, c.g, c.b, c.a);
    return Color(render::LinearToSrgb(c.r), render::LinearToSrgb(c.g), render::LinearToSrgb(c.b), c.a);
}

// The 256-entry ramp a SWF player builds from the records in their order: the first record's colour
// up to its ratio, then each record blends from the one before it over the entries up to its own
// ratio, taking at least the next entry even when its ratio is not past those already filled (so
// each record of a run at one ratio shows as a one-entry band, coloured as its piece starts), and
// the last record's colour after. The stops are the ends of each record's run of entries: inside a
// run the blend is straight in the blend space, which the drawing reproduces between two stops.
std::vector<render::GradientStop> Stops(const swf::GRADIENT& g) {
    const bool linear = g.interpolation == kInterpolationLinearRGB;
    const size_t count = std::min<size_t>(g.count, g.records.size());
    std::vector<render::GradientStop> stops;
    if (count == 0) return stops;
    struct Entry {
        Blend colour;
        size_t piece;
    };
    std::array<Entry, kRampSize> entries{};
    const auto colourOf = [&](size_t i) { return ToBlendSpace(Color(g.records[i].colour.ToRGBA32()), linear); };
    int32_t next = 0;
    for (const Blend first = colourOf(0); next <= g.records[0].ratio; ++next) entries[next] = {first, 0};
    for (size_t i = 1; i < count && next < kRampSize; ++i) {
        const Blend a = colourOf(i - 1), b = colourOf(i);
        const float from = g.records[i - 1].ratio, to = g.records[i].ratio;
        const int32_t end = std::max<int32_t>(g.records[i].ratio, next);
        for (; next <= end && next < kRampSize; ++next) {
            const float t = to > from ? std::clamp((static_cast<float>(next) - from) / (to - from), 0.0f, 1.0f) : 0.0f;
            entries[next] = {{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t},
                             i};
        }
    }
    for (const Blend last = colourOf(count - 1); next < kRampSize; ++next) entries[next] = {last, count};
    for (int32_t begin = 0; begin < kRampSize;) {
        int32_t end = begin;
        while (end + 1 < kRampSize && entries[end + 1].piece == entries[begin].piece) ++end;
        stops.push_back({FromBlendSpace(entries[begin].colour, linear), static_cast<float>(begin) / 255.0f});
        if (end > begin) stops.push_back({FromBlendSpace(entries[end].colour, linear), static_cast<float>(end) / 255.0f});
        begin = end + 1;
    }
    return stops;
}

render::GradientInterpolation Interpolation(const swf::GRADIENT& g) {
    return g.interpolation == kInterpolationLinearRGB ? render::GradientInterpolation::LinearRgb
                                                      : render::GradientInterpolation::Srgb;
}

render::GradientSpread Spread(uint8_t spread) {
    if (spread == 0) return render::GradientSpread::Pad;
    if (spread == 1) return render::GradientSpread::Reflect;
    return render::GradientSpread::Repeat;
}

render::LineJoin Join(uint8_t join) {
    switch (join) {
        case 0: return render::LineJoin::Round;
        case 1: return render::LineJoin::Square;  // bevel
        default: return render::LineJoin::Miter;
    }
}

}  // namespace

render::FillStyle SWFShapeExporter::ConvertFill(const swf::FILLSTYLE& fill) const {
    const float s = static_cast<float>(scale_);
    const glm::mat3 m = Matrix3FromSWFMatrix(fill.matrix, 1.0f);
    // The fill matrix with the scale taken out of every term but the homogeneous one.
    glm::mat3 scaled = m / s;
    scaled[2][2] = 1.0f;
    switch (fill.fill_type) {
        case 0x00:
            return render::FillStyle(Color(fill.colour.ToRGBA32()));
        case 0x10: {
            const glm::vec3 start = m * glm::vec3(-kGradientHalfSize, 0.0f, 1.0f) / s;
            const glm::vec3 end = m * glm::vec3(kGradientHalfSize, 0.0f, 1.0f) / s;
            return render::CreateLinearGradient(start.x, start.y, end.x, end.y, Stops(fill.gradient),
                                                Spread(fill.gradient.spread), render::GradientUnit::Point,
                                                Interpolation(fill.gradient));
        }
        case 0x12:
        case 0x13: {
            const float focus = fill.fill_type == 0x13 ? fill.gradient.focus_point.ToFloat() * kGradientHalfSize : 0.0f;
            return render::CreateRadialGradient(0.0f, 0.0f, kGradientHalfSize, focus, 0.0f, scaled,
                                                Stops(fill.gradient), Spread(fill.gradient.spread),
                                                render::GradientUnit::Point, Interpolation(fill.gradient));
        }
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43: {
            if (images_ == nullptr || !images_->contains(fill.bitmap_id)) {
                log::Warn("Fill image with id: %d is missing", static_cast<int32_t>(fill.bitmap_id));
                return render::FillStyle(kMissingFill);
            }
            const bool clipped = fill.fill_type == 0x41 || fill.fill_type == 0x43;
            return render::FillStyle(render::BitmapFillDef(fill.bitmap_id, nullptr,
                                                           clipped ? render::BitmapWrapMode::Clamp : render::BitmapWrapMode::Repeat, scaled));
        }
        default:
            return render::FillStyle(kMissingFill);
    }
}

render::StrokeStyle SWFShapeExporter::ConvertLine(const swf::LINESTYLE2& line) const {
    const render::FillStyle fill = line.has_fill ? ConvertFill(line.fill) : render::FillStyle(Color(line.colour.ToRGBA32()));
    // The file's cap codes 0 to 2 are ours; other codes draw round.
    const auto startCap = static_cast<render::LineCap>(line.start_cap < 3 ? line.start_cap : 0);
    const auto endCap = static_cast<render::LineCap>(line.end_cap < 3 ? line.end_cap : 0);
    return render::StrokeStyle(fill, static_cast<float>(line.width / scale_), startCap, endCap, Join(line.join),
                               line.miter_limit / 256.0f);
}

}  // namespace talvo::xvg
