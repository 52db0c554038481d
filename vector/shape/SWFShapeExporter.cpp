#include "vector/shape/SWFShapeExporter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "foundation/log/Log.h"
#include "vector/shape/GradientStops.h"
#include "vector/swf/Conversions.h"

namespace talvo::xvg {
namespace {

// The gradient square spans -16384 to 16384 units in gradient space.
constexpr float kGradientHalfSize = 16384.0f;

const Color kMissingFill(1.0f, 0.0f, 1.0f, 1.0f);

constexpr uint8_t kInterpolationLinearRGB = 1;

// The ramp of a fill's gradient records.
std::vector<render::GradientStop> GradientStops(const swf::GRADIENT& g) {
    const size_t count = std::min<size_t>(g.count, g.records.size());
    const std::span<const swf::GRADRECORD> records(g.records.data(), count);
    return RampStops(records, g.interpolation == kInterpolationLinearRGB);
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
            return render::CreateLinearGradient(start.x, start.y, end.x, end.y, GradientStops(fill.gradient),
                                                Spread(fill.gradient.spread), render::GradientUnit::Point,
                                                Interpolation(fill.gradient));
        }
        case 0x12:
        case 0x13: {
            const float focus = fill.fill_type == 0x13 ? fill.gradient.focus_point.ToFloat() * kGradientHalfSize : 0.0f;
            return render::CreateRadialGradient(0.0f, 0.0f, kGradientHalfSize, focus, 0.0f, scaled,
                                                GradientStops(fill.gradient), Spread(fill.gradient.spread),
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
    render::StrokeStyle stroke(fill, static_cast<float>(line.width / scale_), startCap, endCap, Join(line.join),
                               line.miter_limit / 256.0f);
    // Scaled in neither direction: as wide in pixels wherever it is drawn. A stroke kept from scaling in
    // one direction only is drawn through the transform like any other.
    stroke.screenSpace = line.no_hscale && line.no_vscale;
    return stroke;
}

}  // namespace talvo::xvg
