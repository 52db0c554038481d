/*
 * The components fall into two groups: some take the object's resolved ElementStyle, the rest take
 * one of the document object's interfaces, and a scene object type inherits the ones it needs, as
 * CurvedLineWithThicknessComponent combines one of each. ImageComponent, SwfGraphicsComponent and
 * PdfComponent share TransformedImageComponent's size, scales, flip and mask. SwfGraphicsComponent
 * declares its own non-virtual GetLocalBounds, which hides the base one, so a call through a
 * TransformedImageComponent reference gets the base rule. Of the constructors here, only
 * HasFontComponent's takes SceneBuildOptions.
 */
#pragma once
// The value records a scene object is assembled from. Each is read once, from the document object
// or from the object's resolved style, when the scene object is built; views and navigation read
// the fields afterwards.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/generated/Model_objects.h"
#include "document/style/StyleSheet.h"
#include "foundation/types/Bounds2D.h"
#include "foundation/types/Color.h"
#include "text/content/TextContent.h"
#include "viewer/assets/refs/MediaAsset.h"
#include "viewer/scene/Conversions.h"

namespace talvo::viewer {

using ElementStyle = tinyzdom2::ElementStyle;

// Per-load switches of the object constructors; all true for documents converted from moren.
struct SceneBuildOptions {
    // Every switch defaults to false, which is the setting for any other document;
    // Scene::GetBuildOptions sets all four from a single test of the document type.
    bool useDeprecatedTextPaddings = false;
    bool textOriginNudge = false;
    bool snapToTwips = false;
    bool swfCompatibility = false;
};

// MediaAssetComponent's constructor stores this result as the component's MediaAsset base.
MediaAsset MediaAssetFromDocument(const tinyzdom2::MediaAsset& media);

// 0 "youtube", 1 "video", 2 "vimeo", 3 anything else (compared exactly).
enum class VideoType : int32_t { YouTube = 0, Video = 1, Vimeo = 2, Unknown = 3 };
// Case matters, so "YouTube" or "Video" gives Unknown.
VideoType ParseVideoType(const std::string& text);

// (-width/2, -height/2, width/2, height/2).
TBounds2D<float> CenteredRect(double width, double height);

struct HasPaddingComponent {
    explicit HasPaddingComponent(const ElementStyle& style);
    double padding = 0.0;
};

struct HasThicknessComponent {
    explicit HasThicknessComponent(const ElementStyle& style);
    double thickness = 0.0;
};

struct CurvedLineComponent {
    explicit CurvedLineComponent(const tinyzdom2::CurvedLine& line);
    double startEndDistance = 0.0;
    double arcHeight = 0.0;
};

// The two bases read separate sources: the thickness comes from the style, and the start-end
// distance and arc height come from the document line, so both must be passed.
struct CurvedLineWithThicknessComponent : HasThicknessComponent, CurvedLineComponent {
    CurvedLineWithThicknessComponent(const ElementStyle& style, const tinyzdom2::CurvedLine& line)
        : HasThicknessComponent(style), CurvedLineComponent(line) {}
};

struct HasBorderComponent {
    explicit HasBorderComponent(const ElementStyle& style);
    double borderThickness = 0.0;
    double borderAlpha = 0.0;
    Color borderColor;
};

struct HasFillComponent {
    explicit HasFillComponent(const ElementStyle& style);
    // This initializer matches ConvertFillType's answer for an unrecognised document fill type.
    FillType fillType = FillType::Solid;
    double alpha = 0.0;
    double gradEndAlpha = 0.0;
    double gradStartAlpha = 0.0;
    Color color;
    Color gradEndColor;
    Color gradStartColor;
};

struct ConnectorComponent {
    explicit ConnectorComponent(const tinyzdom2::Connector& connector)
        : degenerateInvisible(connector.GetDegenerateInvisible()) {}
    bool degenerateInvisible = false;
};

struct CircularComponent {
    explicit CircularComponent(const tinyzdom2::Circular& circle) : radius(circle.GetRadius()) {}
    TBounds2D<float> GetLocalBounds() const;
    double radius = 0.0;
};

struct RectangularComponent {
    explicit RectangularComponent(const tinyzdom2::Rectangular& rect) : width(rect.GetWidth()), height(rect.GetHeight()) {}
    // The origin is the centre: a 40 x 20 rectangle gives (-20, -10, 20, 10), narrowed from double
    // to float inside CenteredRect.
    TBounds2D<float> GetLocalBounds() const { return CenteredRect(width, height); }
    double width = 0.0;
    double height = 0.0;
};

struct HasRadiusComponent {
    explicit HasRadiusComponent(const ElementStyle& style);
    double radius = 0.0;
};

struct HasCornerRadiusComponent {
    explicit HasCornerRadiusComponent(const ElementStyle& style);
    double cornerRadius = 0.0;
};

struct HasBackgroundCornerRadiusComponent {
    explicit HasBackgroundCornerRadiusComponent(const ElementStyle& style);
    double backgroundCornerRadius = 0.0;
};

struct HasPointsComponent {
    explicit HasPointsComponent(const tinyzdom2::HasPoints& points);
    std::vector<std::pair<double, double>> points;
};

struct PossiblyPlaceholderComponent {
    explicit PossiblyPlaceholderComponent(const tinyzdom2::PossiblyPlaceholder& p) : isPlaceholder(p.GetIsPlaceholder()) {}
    bool isPlaceholder = false;
};

struct HasHyperlinkComponent {
    explicit HasHyperlinkComponent(const tinyzdom2::HasHyperlink& link) : hyperlink(link.GetHyperlink()) {}
    // No separate flag is kept; the string's emptiness is the only test.
    bool HasHyperlink() const { return !hyperlink.empty(); }
    std::string hyperlink;
};

struct HasMediaAssetIdComponent {
    explicit HasMediaAssetIdComponent(const tinyzdom2::HasMediaAssetId& id) : mediaAssetId(id.GetMediaAssetId()) {}
    std::string mediaAssetId;
};

// Because the component is itself a MediaAsset, it can be passed wherever a MediaAsset is
// expected, with no member to unwrap.
struct MediaAssetComponent : MediaAsset {
    explicit MediaAssetComponent(const tinyzdom2::MediaAsset& media) : MediaAsset(MediaAssetFromDocument(media)) {}
};

struct TransformedImageComponent {
    explicit TransformedImageComponent(const tinyzdom2::TransformedImage& image);
    // The mask's size (else width x height) times the image scales, centred.
    TBounds2D<float> GetLocalBounds() const;
    // The mask's centre (x mirrored when flipped), else the image's centre.
    glm::dvec2 GetSourceCenter() const;

    double width = 0.0;
    double height = 0.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    bool isFlipped = false;
    std::optional<TBounds2D<float>> mask;
};

struct ImageComponent : TransformedImageComponent {
    explicit ImageComponent(const tinyzdom2::Image& image) : TransformedImageComponent(image) {}
};

struct SwfGraphicsComponent : TransformedImageComponent {
    explicit SwfGraphicsComponent(const tinyzdom2::SwfGraphics& swf);
    // The mask's size without the scales, else width x height times the scales, centred.
    TBounds2D<float> GetLocalBounds() const;
    // Left and top, only when the document gives both.
    std::optional<std::pair<double, double>> origin;
};

struct PdfComponent : TransformedImageComponent {
    // The shared image fields are read first through the base, then the page fields; this
    // constructor replaces every default given on the fields below.
    explicit PdfComponent(const tinyzdom2::Pdf& pdf)
        : TransformedImageComponent(pdf),
          transparent(pdf.GetTransparent()),
          boundsLeft(pdf.GetPdfBoundsLeft()),
          boundsTop(pdf.GetPdfBoundsTop()),
          pageNumber(pdf.GetPageNumber()) {}
    bool transparent = false;
    double boundsLeft = 0.0;
    double boundsTop = 0.0;
    int32_t pageNumber = 1;
};

struct HasFontComponent {
    HasFontComponent(const ElementStyle& style, const SceneBuildOptions& options);
    bool displayBackground = false;
    double backgroundAlpha = 0.0;
    double backgroundPadding = 0.0;
    double paddingHorizontal = 0.0;
    double paddingVertical = 0.0;
    Color color;
    Color backgroundColor;
    std::string fontClass;
};

struct HasTextComponent {
    explicit HasTextComponent(const tinyzdom2::ZText& text);
    text::TextContent content;
};

struct HasVideoTypeComponent {
    // The string is parsed once, at construction; a later change to the document's video type is
    // not picked up.
    explicit HasVideoTypeComponent(const tinyzdom2::ZVideo& video) : videoType(ParseVideoType(video.GetVideoType())) {}
    VideoType videoType = VideoType::Unknown;
};

}  // namespace talvo::viewer
