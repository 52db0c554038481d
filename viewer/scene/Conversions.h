#pragma once
// Document values as the viewer holds them: optional texts, open enumerations, colours,
// rectangles, placements and colour filters. Each open enumeration's unrecognised value has a
// fixed answer here, so no caller ever casts one numbering into another.

#include <cstdint>
#include <string>

#include "document/generated/Model_media.h"
#include "document/generated/Model_objects.h"
#include "foundation/types/Bounds2D.h"
#include "foundation/types/Color.h"
#include "foundation/types/SimilarityTransform.h"
#include "text/content/ParagraphFormat.h"

namespace talvo::viewer {

// A colour filter: red, green, blue in 0..1 and the amount; all zero means no filter.
struct ColorFilter {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float amount = 0.0f;

    bool operator==(const ColorFilter&) const = default;
};

// The viewer's fill types; an unrecognised document fill type is solid.
enum class FillType : int32_t { Linear = 0, Radial = 1, Solid = 2 };

// Narrowed into the float range (a NaN stays NaN): document values are outside input.
float ToFloat(double value);

std::string TextOrEmpty(const tinyzdom2::Maybe<std::string>& text);
FillType ConvertFillType(const tinyzdom2::FillType& type);
SimilarityTransform ConvertTransform(const tinyzdom2::Transform2D& t);
// Opaque, each byte divided by 255 in single precision.
Color ConvertColor(const tinyzdom2::Color& c);
// Min (x, y), max (x + width, y + height); a negative size is kept as it is.
TBounds2D<double> ConvertRect(const tinyzdom2::Rectangle& r);
// Rich-text alignment; an unrecognised value aligns left, the paragraph default.
ParagraphAlignment ConvertAlignment(const tinyzdom2::Alignment& alignment);
// The older text's alignment numbers: 0 left, 1 right, 2 center, 3 justify; others align left.
ParagraphAlignment ConvertLegacyAlignment(int32_t alignment);
// 1 for a bullet list, 0 for none and unrecognised values.
int32_t ConvertListType(const tinyzdom2::ListType& type);
int32_t ConvertFontWeight(const tinyzdom2::FontWeight& weight);
int32_t ConvertFontStyle(const tinyzdom2::FontStyle& style);
bool ConvertFontOrigin(const tinyzdom2::FontOrigin& origin);
// Null, NoColorFilter and unknown filters give the all-zero filter.
ColorFilter ConvertColorFilter(const tinyzdom2::ColorFilter* filter);

}  // namespace talvo::viewer
