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

float ColourDistance(const Color& a, const Color& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Gradients are drawn blending their stops in sRGB; one that blends in linear RGB keeps its stops
// and gets stops between them on its linear-RGB curve, as many as the drawing holds, given first to
// the longest and most contrasting segments, so the straight pieces stay close to the curve.
std::vector<render::GradientStop> FollowLinearRGB(std::vector<render::GradientStop> stops) {
    std::stable_sort(stops.begin(), stops.end(),
                     [](const render::GradientStop& p, const render::GradientStop& q) { return p.offset < q.offset; });
    if (stops.size() < 2 || stops.size() >= kMaxDrawnStops) return stops;
    const size_t segments = stops.size() - 1;
    std::vector<size_t> cuts(segments, 0);
    std::vector<float> weight(segments, 0.0f);
    for (size_t i = 0; i < segments; ++i) {
        weight[i] = (stops[i + 1].offset - stops[i].offset) * ColourDistance(stops[i].color, stops[i + 1].color);
    }
    for (size_t spare = kMaxDrawnStops - stops.size(); spare > 0; --spare) {
        size_t best = 0;
        for (size_t i = 1; i < segments; ++i) {
            if (weight[i] / static_cast<float>(cuts[i] + 1) > weight[best] / static_cast<float>(cuts[best] + 1)) best = i;
        }
        if (weight[best] <= 0.0f) break;
        ++cuts[best];
    }
    std::vector<render::GradientStop> out;
    out.reserve(kMaxDrawnStops);
    for (size_t i = 0; i < segments; ++i) {
        const render::GradientStop& a = stops[i];
        const render::GradientStop& b = stops[i + 1];
        out.push_back(a);
        for (size_t k = 1; k <= cuts[i]; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(cuts[i] + 1);
            out.push_back({BlendInLinearRGB(a.color, b.color, t), a.offset + (b.offset - a.offset) * t});
        }
    }
    out.push_back(stops.back());
    return out;
}

std::vector<render::GradientStop> Stops(const swf::GRADIENT& g) {
    std::vector<render::GradientStop> stops;
    for (uint8_t i = 0; i < g.count && i < g.records.size(); ++i) {
        stops.push_back({Color(g.records[i].colour.ToRGBA32()), g.records[i].ratio / 255.0f});
    }
    return g.interpolation == kInterpolationLinearRGB ? FollowLinearRGB(std::move(stops)) : stops;
}

int32_t Spread(uint8_t spread) {
    if (spread == 0) return render::SPREAD_PAD;
    if (spread == 1) return render::SPREAD_REFLECT;
    return render::SPREAD_REPEAT;
}

int32_t Join(uint8_t join) {
    switch (join) {
        case 0: return render::JOIN_ROUND;
        case 1: return render::JOIN_SQUARE;  // bevel
        default: return render::JOIN_MITER;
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
                                                Spread(fill.gradient.spread), render::UNIT_POINT);
        }
        case 0x12:
        case 0x13: {
            const float focus = fill.fill_type == 0x13 ? fill.gradient.focus_point.ToFloat() * kGradientHalfSize : 0.0f;
            return render::CreateRadialGradient(0.0f, 0.0f, kGradientHalfSize, focus, 0.0f, scaled,
                                                Stops(fill.gradient), Spread(fill.gradient.spread),
                                                render::UNIT_POINT);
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
                                                           clipped ? render::WRAP_CLAMP : render::WRAP_REPEAT, scaled));
        }
        default:
            return render::FillStyle(kMissingFill);
    }
}

render::StrokeStyle SWFShapeExporter::ConvertLine(const swf::LINESTYLE2& line) const {
    const render::FillStyle fill = line.has_fill ? ConvertFill(line.fill) : render::FillStyle(Color(line.colour.ToRGBA32()));
    const int32_t startCap = line.start_cap < 3 ? line.start_cap : 0;
    const int32_t endCap = line.end_cap < 3 ? line.end_cap : 0;
    return render::StrokeStyle(fill, static_cast<float>(line.width / scale_), startCap, endCap, Join(line.join),
                               line.miter_limit / 256.0f);
}

}  // namespace talvo::xvg
