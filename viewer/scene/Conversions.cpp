/*
 * Each enumeration switch lists the recognised document values and sends every other value to a
 * fixed viewer fallback. Colours are scaled from bytes to floats in 0..1, and the colour filter is
 * built only for a solid colour blend.
 */
#include "viewer/scene/Conversions.h"

#include <limits>

#include "document/media/FontFlags.h"

namespace talvo::viewer {

// Clamping stops a large double from becoming infinity: 1e39 gives the float maximum, about
// 3.4e38, and -1e39 gives its negative. A NaN fails both tests and passes through the cast.
float ToFloat(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) return std::numeric_limits<float>::max();
    if (value < -kMax) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

std::string TextOrEmpty(const tinyzdom2::Maybe<std::string>& text) { return text ? *text : std::string(); }

FillType ConvertFillType(const tinyzdom2::FillType& type) {
    switch (type.GetValue()) {
        case tinyzdom2::FillType::kLinear: return FillType::Linear;
        case tinyzdom2::FillType::kRadial: return FillType::Radial;
        default: return FillType::Solid;
    }
}

SimilarityTransform ConvertTransform(const tinyzdom2::Transform2D& t) {
    return SimilarityTransform(t.x, t.y, t.scale, t.rotation);
}

Color ConvertColor(const tinyzdom2::Color& c) {
    // The byte 128 gives about 0.502; the alpha is fixed at 1 because only red, green and blue are
    // read.
    return Color(static_cast<float>(c.red) / 255.0f, static_cast<float>(c.green) / 255.0f,
                 static_cast<float>(c.blue) / 255.0f, 1.0f);
}

TBounds2D<double> ConvertRect(const tinyzdom2::Rectangle& r) {
    return TBounds2D<double>(glm::dvec2(r.x, r.y), glm::dvec2(r.x + r.w, r.y + r.h));
}

ParagraphAlignment ConvertAlignment(const tinyzdom2::Alignment& alignment) {
    switch (alignment.GetValue()) {
        case tinyzdom2::Alignment::kCenter: return ParagraphAlignment::Center;
        case tinyzdom2::Alignment::kRight: return ParagraphAlignment::Right;
        case tinyzdom2::Alignment::kJustify: return ParagraphAlignment::Justify;
        default: return ParagraphAlignment::Left;
    }
}

ParagraphAlignment ConvertLegacyAlignment(int32_t alignment) {
    switch (alignment) {
        case 1: return ParagraphAlignment::Right;
        case 2: return ParagraphAlignment::Center;
        case 3: return ParagraphAlignment::Justify;
        default: return ParagraphAlignment::Left;
    }
}

int32_t ConvertListType(const tinyzdom2::ListType& type) {
    return type.GetValue() == tinyzdom2::ListType::kBullet ? ParagraphFormat::kBullet : ParagraphFormat::kNoList;
}

// Any weight IsBold accepts gives 1 and every other weight gives 0; the style and origin
// conversions follow the same test-and-map shape.
int32_t ConvertFontWeight(const tinyzdom2::FontWeight& weight) { return tinyzdom2::IsBold(weight) ? 1 : 0; }
int32_t ConvertFontStyle(const tinyzdom2::FontStyle& style) { return tinyzdom2::IsItalic(style) ? 1 : 0; }
bool ConvertFontOrigin(const tinyzdom2::FontOrigin& origin) { return tinyzdom2::IsBrandKit(origin); }

ColorFilter ConvertColorFilter(const tinyzdom2::ColorFilter* filter) {
    // The kind is checked before the static_cast below, so the downcast only ever sees a
    // SolidColorBlend.
    if (filter == nullptr || filter->GetKind() != tinyzdom2::SolidColorBlend::kKind) return {};
    const auto& blend = static_cast<const tinyzdom2::SolidColorBlend&>(*filter);
    // The single-precision value nearest 1/255, as a multiplier rather than a division.
    constexpr float kByteScale = 0.003921569f;
    const tinyzdom2::Color& c = blend.GetBlendColor();
    // A byte of 255 gives about 1.0 and 51 gives about 0.2. A black blend with zero alpha equals
    // the no-filter value, since all four fields are then zero.
    return {.r = c.red * kByteScale,
            .g = c.green * kByteScale,
            .b = c.blue * kByteScale,
            .amount = ToFloat(blend.GetBlendAlpha())};
}

}  // namespace talvo::viewer
