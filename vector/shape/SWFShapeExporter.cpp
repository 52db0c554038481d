#include "vector/shape/SWFShapeExporter.h"

#include <vector>

#include "foundation/log/Log.h"
#include "vector/swf/Conversions.h"

namespace talvo::xvg {
namespace {

// The gradient square spans -16384 to 16384 units in gradient space.
constexpr float kGradientHalfSize = 16384.0f;

const Color kMissingFill(1.0f, 0.0f, 1.0f, 1.0f);

std::vector<render::GradientStop> Stops(const swf::GRADIENT& g) {
    std::vector<render::GradientStop> stops;
    for (uint8_t i = 0; i < g.count && i < g.records.size(); ++i) {
        stops.push_back({Color(g.records[i].colour.ToRGBA32()), g.records[i].ratio / 255.0f});
    }
    return stops;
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
