#include "vector/shape/SWFShapeExporter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/log/Log.h"
#include "vector/swf/Conversions.h"

namespace talvo::xvg {
namespace {

// The gradient square spans -16384 to 16384 units in gradient space.
constexpr float kGradientHalfSize = 16384.0f;

const Color kMissingFill(1.0f, 0.0f, 1.0f, 1.0f);

// The most stops a drawn gradient holds.
constexpr size_t kMaxDrawnStops = 15;
constexpr uint8_t kInterpolationLinearRGB = 1;

float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float ToSRGB(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

Color BlendInLinearRGB(const Color& a, const Color& b, float t) {
    const auto blend = [t](float x, float y) { return ToSRGB(ToLinear(x) + (ToLinear(y) - ToLinear(x)) * t); };
    return Color(blend(a.r, b.r), blend(a.g, b.g), blend(a.b, b.b), a.a + (b.a - a.a) * t);
}

Color BlendInSRGB(const Color& a, const Color& b, float t) {
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

float ColourDistance(const Color& a, const Color& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Gradients are drawn blending their stops in sRGB; one that blends in linear RGB keeps the stops
// that show and gets stops between them on its linear-RGB curve, as many as the drawing holds, each
// splitting the piece whose straight line strays furthest from the curve.
std::vector<render::GradientStop> FollowLinearRGB(std::vector<render::GradientStop> stops) {
    // Of three or more stops at one place only the first and the last show: the others make room.
    std::vector<render::GradientStop> shown;
    for (size_t i = 0; i < stops.size(); ++i) {
        const bool inner = i > 0 && i + 1 < stops.size() && stops[i - 1].offset == stops[i].offset &&
                           stops[i + 1].offset == stops[i].offset;
        if (!inner) shown.push_back(stops[i]);
    }
    stops = std::move(shown);
    if (stops.size() < 2 || stops.size() >= kMaxDrawnStops) return stops;
    struct Piece {
        size_t segment;
        float t0, t1;
        float error;  // how far the piece's middle strays from the straight line
    };
    const auto measure = [&stops](size_t segment, float t0, float t1) {
        const Color& a = stops[segment].color;
        const Color& b = stops[segment + 1].color;
        const Color straight = BlendInSRGB(BlendInLinearRGB(a, b, t0), BlendInLinearRGB(a, b, t1), 0.5f);
        return Piece{segment, t0, t1, ColourDistance(straight, BlendInLinearRGB(a, b, 0.5f * (t0 + t1)))};
    };
    std::vector<Piece> pieces;
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        if (stops[i].offset < stops[i + 1].offset) pieces.push_back(measure(i, 0.0f, 1.0f));
    }
    for (size_t spare = kMaxDrawnStops - stops.size(); spare > 0 && !pieces.empty(); --spare) {
        const auto worst = std::max_element(pieces.begin(), pieces.end(),
                                            [](const Piece& p, const Piece& q) { return p.error < q.error; });
        if (worst->error < 0.5f / 255.0f) break;
        const Piece split = *worst;
        const float middle = 0.5f * (split.t0 + split.t1);
        *worst = measure(split.segment, split.t0, middle);
        pieces.push_back(measure(split.segment, middle, split.t1));
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& p, const Piece& q) {
        return p.segment != q.segment ? p.segment < q.segment : p.t0 < q.t0;
    });
    std::vector<render::GradientStop> out;
    out.reserve(kMaxDrawnStops);
    size_t next = 0;
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        const render::GradientStop& a = stops[i];
        const render::GradientStop& b = stops[i + 1];
        out.push_back(a);
        for (; next < pieces.size() && pieces[next].segment == i; ++next) {
            const float t = pieces[next].t1;
            if (t < 1.0f) out.push_back({BlendInLinearRGB(a.color, b.color, t), a.offset + (b.offset - a.offset) * t});
        }
    }
    out.push_back(stops.back());
    return out;
}

// The stops in record order, as SWF gradients are read: a place along the gradient takes its colour
// from the first record whose ratio reaches it, blended with the record before that one. A record
// whose ratio falls below an earlier one's is never reached (though it still starts the next
// piece), and the colour beyond the last ratio is the last record's.
std::vector<render::GradientStop> Stops(const swf::GRADIENT& g) {
    const bool linear = g.interpolation == kInterpolationLinearRGB;
    const size_t count = std::min<size_t>(g.count, g.records.size());
    std::vector<render::GradientStop> stops;
    const auto add = [&stops](const Color& colour, float offset) {
        if (stops.empty() || !(stops.back().color == colour && stops.back().offset == offset)) {
            stops.push_back({colour, offset});
        }
    };
    float reached = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const Color colour(g.records[i].colour.ToRGBA32());
        const float ratio = g.records[i].ratio / 255.0f;
        if (i == 0) {
            add(colour, ratio);
            reached = ratio;
            continue;
        }
        if (ratio <= reached) continue;
        const Color before(g.records[i - 1].colour.ToRGBA32());
        const float from = g.records[i - 1].ratio / 255.0f;
        // Where the piece from the previous record starts showing.
        const float t = (reached - from) / (ratio - from);
        if (t <= 0.0f) {
            add(before, reached);
        } else {
            add(linear ? BlendInLinearRGB(before, colour, t) : BlendInSRGB(before, colour, t), reached);
        }
        add(colour, ratio);
        reached = ratio;
    }
    if (count > 1) add(Color(g.records[count - 1].colour.ToRGBA32()), reached);
    return linear ? FollowLinearRGB(std::move(stops)) : stops;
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
                                                Spread(fill.gradient.spread), render::GradientUnit::Point);
        }
        case 0x12:
        case 0x13: {
            const float focus = fill.fill_type == 0x13 ? fill.gradient.focus_point.ToFloat() * kGradientHalfSize : 0.0f;
            return render::CreateRadialGradient(0.0f, 0.0f, kGradientHalfSize, focus, 0.0f, scaled,
                                                Stops(fill.gradient), Spread(fill.gradient.spread),
                                                render::GradientUnit::Point);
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
