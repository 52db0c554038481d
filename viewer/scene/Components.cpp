/*
 * Builds the viewer's scene components from document elements and their cascaded styles. Style
 * values that may be absent become plain fields, and document colors become viewer colors. Several
 * components also give local bounds centred on the origin; image and swf graphics take these from
 * a mask when one is set.
 */
#include "viewer/scene/Components.h"

#include "document/style/StylePropertyGetters.h"
#include "viewer/scene/TextConversions.h"

namespace talvo::viewer {

namespace {

// The cascade supplies every property through the built-in universal declaration; a value no
// declaration supplies reads as zero.
template <class T>
T Or(const tinyzdom2::Maybe<T>& value, T fallback = T()) {
    // An absent value yields the fallback, a value-initialised T by default, so numbers read as 0
    // and booleans as false.
    return value ? *value : fallback;
}

Color StyleColor(const tinyzdom2::Maybe<tinyzdom2::Color>& value) {
    // An absent color becomes a default-constructed document color before conversion.
    return ConvertColor(value ? *value : tinyzdom2::Color());
}

}  // namespace

MediaAsset MediaAssetFromDocument(const tinyzdom2::MediaAsset& media) {
    return MediaAsset(TextOrEmpty(media.GetAssetSourceFilename()), TextOrEmpty(media.GetOnlineAssetId()),
                      TextOrEmpty(media.GetOfflineAssetId()), TextOrEmpty(media.GetOnlineAssetUrl()));
}

VideoType ParseVideoType(const std::string& text) {
    // Matches are exact and case-sensitive; any other text is Unknown.
    if (text == "youtube") return VideoType::YouTube;
    if (text == "video") return VideoType::Video;
    if (text == "vimeo") return VideoType::Vimeo;
    return VideoType::Unknown;
}

TBounds2D<float> CenteredRect(double width, double height) {
    // Places half of each extent on either side of the origin: a 4 by 2 size gives (-2, -1) to (2,
    // 1).
    const float hw = ToFloat(width / 2.0);
    const float hh = ToFloat(height / 2.0);
    return TBounds2D<float>(glm::vec2(-hw, -hh), glm::vec2(hw, hh));
}

HasPaddingComponent::HasPaddingComponent(const ElementStyle& style) : padding(Or(style.GetPadding())) {}
HasThicknessComponent::HasThicknessComponent(const ElementStyle& style) : thickness(Or(style.GetThickness())) {}

CurvedLineComponent::CurvedLineComponent(const tinyzdom2::CurvedLine& line)
    : startEndDistance(line.GetStartEndDistance()), arcHeight(line.GetArcHeight()) {}

HasBorderComponent::HasBorderComponent(const ElementStyle& style)
    : borderThickness(Or(style.GetBorderThickness())),
      borderAlpha(Or(style.GetBorderAlpha())),
      borderColor(StyleColor(style.GetBorderColor())) {}

HasFillComponent::HasFillComponent(const ElementStyle& style)
    : fillType(style.GetFillType() ? ConvertFillType(*style.GetFillType()) : FillType::Solid),
      alpha(Or(style.GetAlpha())),
      gradEndAlpha(Or(style.GetGradEndAlpha())),
      gradStartAlpha(Or(style.GetGradStartAlpha())),
      color(StyleColor(style.GetColor())),
      gradEndColor(StyleColor(style.GetGradEndColor())),
      gradStartColor(StyleColor(style.GetGradStartColor())) {}

TBounds2D<float> CircularComponent::GetLocalBounds() const {
    const float r = ToFloat(radius);
    return TBounds2D<float>(glm::vec2(-r, -r), glm::vec2(r, r));
}

HasRadiusComponent::HasRadiusComponent(const ElementStyle& style) : radius(Or(style.GetRadius())) {}
HasCornerRadiusComponent::HasCornerRadiusComponent(const ElementStyle& style)
    : cornerRadius(Or(style.GetCornerRadius())) {}
HasBackgroundCornerRadiusComponent::HasBackgroundCornerRadiusComponent(const ElementStyle& style)
    : backgroundCornerRadius(Or(style.GetBackgroundCornerRadius())) {}

HasPointsComponent::HasPointsComponent(const tinyzdom2::HasPoints& source) {
    points.reserve(source.GetPoints().size());
    // Points are copied in order, with one reservation for the source's count.
    for (const tinyzdom2::Point& p : source.GetPoints()) points.emplace_back(p.x, p.y);
}

TransformedImageComponent::TransformedImageComponent(const tinyzdom2::TransformedImage& image)
    : width(image.GetWidth()),
      height(image.GetHeight()),
      scaleX(image.GetImageScaleX()),
      scaleY(image.GetImageScaleY()),
      isFlipped(image.GetIsFlipped()) {
    if (image.GetMask()) {
        const tinyzdom2::Rectangle& m = *image.GetMask();
        // The mask rectangle becomes bounds from its corner (x, y) to (x + w, y + h).
        mask = TBounds2D<float>(glm::vec2(ToFloat(m.x), ToFloat(m.y)), glm::vec2(ToFloat(m.x + m.w), ToFloat(m.y + m.h)));
    }
}

TBounds2D<float> TransformedImageComponent::GetLocalBounds() const {
    // A mask, when present, replaces the full image size, and the scale applies in either case. A
    // 100 by 50 mask at scale 2 gives bounds from (-100, -50) to (100, 50).
    const double w = mask ? mask->GetWidth() : width;
    const double h = mask ? mask->GetHeight() : height;
    const float hx = ToFloat(w * scaleX / 2.0);
    const float hy = ToFloat(h * scaleY / 2.0);
    return TBounds2D<float>(glm::vec2(-hx, -hy), glm::vec2(hx, hy));
}

glm::dvec2 TransformedImageComponent::GetSourceCenter() const {
    if (!mask) return {width / 2.0, height / 2.0};
    const glm::vec2 c = mask->GetCenter();
    // For a flipped image the mask centre is mirrored across the width: width 200 and centre x 30
    // give 170.
    return {isFlipped ? width - c.x : double(c.x), double(c.y)};
}

SwfGraphicsComponent::SwfGraphicsComponent(const tinyzdom2::SwfGraphics& swf) : TransformedImageComponent(swf) {
    // An origin is set only when both the left and the top bounds are present.
    if (swf.GetSwfBoundsLeft() && swf.GetSwfBoundsTop()) origin.emplace(*swf.GetSwfBoundsLeft(), *swf.GetSwfBoundsTop());
}

TBounds2D<float> SwfGraphicsComponent::GetLocalBounds() const {
    // Unlike the image case, a mask's size is used here without the scale factors.
    if (mask) return CenteredRect(mask->GetWidth(), mask->GetHeight());
    return CenteredRect(width * scaleX, height * scaleY);
}

HasFontComponent::HasFontComponent(const ElementStyle& style, const SceneBuildOptions& options)
    : displayBackground(Or(style.GetDisplayBackground())),
      backgroundAlpha(Or(style.GetBackgroundAlpha())),
      backgroundPadding(Or(style.GetBackgroundPadding())),
      paddingHorizontal(Or(style.GetDeprecatedBackgroundPaddingHorizontal())),
      paddingVertical(Or(style.GetDeprecatedBackgroundPaddingVertical())),
      color(StyleColor(style.GetColor())),
      backgroundColor(StyleColor(style.GetBackgroundColor())),
      fontClass(Or(style.GetFontClass())) {
    // Unless deprecated paddings are requested, both directions take the single background
    // padding, replacing the values just read.
    if (!options.useDeprecatedTextPaddings) {
        paddingHorizontal = backgroundPadding;
        paddingVertical = backgroundPadding;
    }
}

HasTextComponent::HasTextComponent(const tinyzdom2::ZText& text) : content(ConvertLegacyText(text.GetText())) {}

}  // namespace talvo::viewer
