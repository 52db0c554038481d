/*
 * Each class inherits ZObject plus the component bases that hold its data, and overrides only the
 * ZObject virtuals it needs: GetLocalBounds from a component or a fixed box, IsInitiallyVisible
 * from a placeholder or degenerate flag, GetContentFlag from isFlipped, and GetLink returning the
 * object as its HasHyperlinkComponent base. Kinds that need only a rectangle reuse the
 * ZRectangular template, and PDF-like kinds reuse ZPdfBase, inheriting the template constructor
 * through a using-declaration. Video objects also hold plain flags and raw observer and controller
 * pointers set after construction.
 */
#pragma once
// One scene-object class per kind of document canvas object, each a bundle of components built
// from the document object and its resolved style. Every constructor takes (scene, document
// object, style, build options); the entity store calls it.

#include <vector>

#include "document/generated/Model_topics.h"
#include "viewer/scene/TextConversions.h"
#include "viewer/scene/TopicInfo.h"
#include "viewer/scene/ZObject.h"

namespace talvo::common {
class IVideoPlaybackController;
}

namespace talvo::viewer {

class IVideoObserver;

// The colour filter of the object's style (all zero without one).
ColorFilter StyleColorFilter(const ElementStyle& style);

// Kinds whose bounds are the centred width x height of their RectangularComponent.
template <ZObjectKind Kind, class Doc, class... Components>
class ZRectangular : public ZObject, public Components..., public RectangularComponent {
public:
    // Every extra component is constructed from the style alone, so only components with an
    // ElementStyle constructor can be listed; RectangularComponent takes the document object, and
    // the colour filter is always the default.
    ZRectangular(Scene* scene, const Doc& doc, const ElementStyle& style, const SceneBuildOptions&)
        : ZObject(scene, doc, style, ColorFilter(), Kind), Components(style)..., RectangularComponent(doc) {}
    // Forwards the ZObject override to the rectangle component's bounds.
    TBounds2D<float> GetLocalBounds() const override { return RectangularComponent::GetLocalBounds(); }
};

// The using-declaration inherits the (scene, document object, style, options) constructor from
// ZRectangular; each class below that has one does the same.
class ZPlaceholder final
    : public ZRectangular<ZObjectKind::Placeholder, tinyzdom2::ZPlaceholder, HasBorderComponent> {
    using ZRectangular::ZRectangular;
};
class ZBracketFrame final : public ZRectangular<ZObjectKind::BracketFrame, tinyzdom2::ZBracketFrame,
                                                HasBorderComponent, HasFillComponent, HasThicknessComponent> {
    using ZRectangular::ZRectangular;
};
class ZRectangleFrame final : public ZRectangular<ZObjectKind::RectangleFrame, tinyzdom2::ZRectangleFrame,
                                                  HasBorderComponent, HasFillComponent, HasRadiusComponent> {
    using ZRectangular::ZRectangular;
};
class ZCircleFrame final : public ZRectangular<ZObjectKind::CircleFrame, tinyzdom2::ZCircleFrame, HasBorderComponent,
                                               HasFillComponent, HasThicknessComponent> {
    using ZRectangular::ZRectangular;
};
class ZInvisibleFrame final : public ZRectangular<ZObjectKind::InvisibleFrame, tinyzdom2::ZInvisibleFrame,
                                                  HasBorderComponent, HasFillComponent> {
    using ZRectangular::ZRectangular;
};
// A zoom area has no components besides its rectangle, so nothing in it comes from the style.
class ZZoomArea final : public ZRectangular<ZObjectKind::ZoomArea, tinyzdom2::ZZoomArea> {
    using ZRectangular::ZRectangular;
};
class ZSquare final
    : public ZRectangular<ZObjectKind::Square, tinyzdom2::ZSquare, HasBorderComponent, HasFillComponent> {
    using ZRectangular::ZRectangular;
};
class ZTriangle final
    : public ZRectangular<ZObjectKind::Triangle, tinyzdom2::ZTriangle, HasBorderComponent, HasFillComponent> {
    using ZRectangular::ZRectangular;
};

class ZGroup final : public ZObject {
public:
    ZGroup(Scene* scene, const tinyzdom2::ZGroup& doc, const ElementStyle& style, const SceneBuildOptions&);
    // The children's world bounds about the group's position, scaled about their own centre by
    // 1 / the group's scale; the rotation is not applied.
    TBounds2D<float> GetLocalBounds() const override;
};

class ZCircle final : public ZObject,
                      public CircularComponent,
                      public HasBorderComponent,
                      public HasFillComponent,
                      public HasThicknessComponent {
public:
    ZCircle(Scene* scene, const tinyzdom2::ZCircle& doc, const ElementStyle& style, const SceneBuildOptions&);
    // Bounds come entirely from CircularComponent.
    TBounds2D<float> GetLocalBounds() const override { return CircularComponent::GetLocalBounds(); }
};

// Lines and arrows get their extent from their views.
class ZLine final : public ZObject,
                    public CurvedLineWithThicknessComponent,
                    public HasFillComponent,
                    public ConnectorComponent {
public:
    ZLine(Scene* scene, const tinyzdom2::ZLine& doc, const ElementStyle& style, const SceneBuildOptions&);
    TBounds2D<float> GetLocalBounds() const override { return TBounds2D<float>(0.0f); }
    // Starts hidden only when the inherited degenerateInvisible flag is set.
    bool IsInitiallyVisible() const override { return !degenerateInvisible; }
};

class ZArrow final : public ZObject,
                     public CurvedLineWithThicknessComponent,
                     public HasBorderComponent,
                     public HasFillComponent,
                     public ConnectorComponent {
public:
    ZArrow(Scene* scene, const tinyzdom2::ZArrow& doc, const ElementStyle& style, const SceneBuildOptions&);
    TBounds2D<float> GetLocalBounds() const override { return TBounds2D<float>(0.0f); }
    bool IsInitiallyVisible() const override { return !degenerateInvisible; }
};

class ZSwfGraphics final : public ZObject,
                           public MediaAssetComponent,
                           public PossiblyPlaceholderComponent,
                           public SwfGraphicsComponent,
                           public HasHyperlinkComponent {
public:
    ZSwfGraphics(Scene* scene, const tinyzdom2::ZSwfGraphics& doc, const ElementStyle& style,
                 const SceneBuildOptions& options);
    TBounds2D<float> GetLocalBounds() const override { return SwfGraphicsComponent::GetLocalBounds(); }
    // Reports the component's isFlipped flag; visibility below starts off while isPlaceholder is
    // set.
    bool GetContentFlag() const override { return isFlipped; }
    bool IsInitiallyVisible() const override { return !isPlaceholder; }
    // Returning this converts to the HasHyperlinkComponent base, so the link data lives in the
    // object itself and the result is never null here.
    const HasHyperlinkComponent* GetLink() const override { return this; }
    bool GetSnapToTwips() const { return snapToTwips_; }
    bool GetSwfCompatibility() const { return swfCompatibility_; }

private:
    // Copied from SceneBuildOptions::snapToTwips at construction and only read afterwards.
    bool snapToTwips_;
    // Copied from SceneBuildOptions::swfCompatibility at construction and only read afterwards.
    bool swfCompatibility_;
};

// Same overrides as ZSwfGraphics, without the build-option flags.
class ZImage final : public ZObject,
                     public MediaAssetComponent,
                     public PossiblyPlaceholderComponent,
                     public ImageComponent,
                     public HasHyperlinkComponent {
public:
    ZImage(Scene* scene, const tinyzdom2::ZImage& doc, const ElementStyle& style, const SceneBuildOptions&);
    TBounds2D<float> GetLocalBounds() const override { return ImageComponent::GetLocalBounds(); }
    bool GetContentFlag() const override { return isFlipped; }
    bool IsInitiallyVisible() const override { return !isPlaceholder; }
    const HasHyperlinkComponent* GetLink() const override { return this; }
};

// PDF pages, charts and slides: a media asset shown through its PDF component.
template <ZObjectKind Kind, class Doc>
class ZPdfBase : public ZObject, public MediaAssetComponent, public PdfComponent, public HasHyperlinkComponent {
public:
    // Unlike ZRectangular, the PDF kinds take the style's colour filter and build each component
    // from the document object.
    ZPdfBase(Scene* scene, const Doc& doc, const ElementStyle& style, const SceneBuildOptions&)
        : ZObject(scene, doc, style, StyleColorFilter(style), Kind),
          MediaAssetComponent(doc),
          PdfComponent(doc),
          HasHyperlinkComponent(doc) {}
    TBounds2D<float> GetLocalBounds() const override { return PdfComponent::GetLocalBounds(); }
    bool GetContentFlag() const override { return isFlipped; }
    const HasHyperlinkComponent* GetLink() const override { return this; }
};

// Only ZPdf mixes in PossiblyPlaceholderComponent, so only it starts hidden while a placeholder;
// chart PDFs and slides keep ZObject's IsInitiallyVisible.
class ZPdf final : public ZPdfBase<ZObjectKind::Pdf, tinyzdom2::ZPdf>, public PossiblyPlaceholderComponent {
public:
    // Written out instead of inherited because the extra base needs the document object.
    ZPdf(Scene* scene, const tinyzdom2::ZPdf& doc, const ElementStyle& style, const SceneBuildOptions& options)
        : ZPdfBase(scene, doc, style, options), PossiblyPlaceholderComponent(doc) {}
    bool IsInitiallyVisible() const override { return !isPlaceholder; }
};
class ZChartPdf final : public ZPdfBase<ZObjectKind::ChartPdf, tinyzdom2::ZChartPdf> {
    using ZPdfBase::ZPdfBase;
};
class ZSlide final : public ZPdfBase<ZObjectKind::Slide, tinyzdom2::ZSlide> {
    using ZPdfBase::ZPdfBase;
};

class ZText final : public ZObject,
                    public HasFontComponent,
                    public HasTextComponent,
                    public HasBackgroundCornerRadiusComponent,
                    public PossiblyPlaceholderComponent {
public:
    ZText(Scene* scene, const tinyzdom2::ZText& doc, const ElementStyle& style, const SceneBuildOptions& options);
    // Text reports TBounds2D<float>(0.0f) as its local bounds, like lines and arrows.
    TBounds2D<float> GetLocalBounds() const override { return TBounds2D<float>(0.0f); }
    bool IsInitiallyVisible() const override { return !isPlaceholder; }
    // Both getters return flags copied from SceneBuildOptions at construction.
    bool GetTextOriginNudge() const { return textOriginNudge_; }
    bool GetSnapToTwips() const { return snapToTwips_; }

private:
    bool textOriginNudge_;
    bool snapToTwips_;
};

class ZRichText final : public ZObject,
                        public HasFontComponent,
                        public HasBackgroundCornerRadiusComponent,
                        public PossiblyPlaceholderComponent {
public:
    ZRichText(Scene* scene, const tinyzdom2::ZRichText& doc, const ElementStyle& style,
              const SceneBuildOptions& options);
    TBounds2D<float> GetLocalBounds() const override { return TBounds2D<float>(0.0f); }
    bool IsInitiallyVisible() const override { return !isPlaceholder; }
    // Content and links are fixed at construction from the document text; no setter changes them.
    const text::TextContent& GetContent() const { return content_; }
    const std::vector<RichTextLink>& GetLinks() const { return links_; }

private:
    text::TextContent content_;
    std::vector<RichTextLink> links_;
};

// Video files are 480 x 270, every other video 320 x 240.
TBounds2D<float> VideoBounds(VideoType type);

class ZVideoExternal final : public ZObject, public HasVideoTypeComponent, public MediaAssetComponent {
public:
    ZVideoExternal(Scene* scene, const tinyzdom2::ZVideo& doc, const ElementStyle& style, const SceneBuildOptions&);
    // The box depends only on videoType from HasVideoTypeComponent, via VideoBounds.
    TBounds2D<float> GetLocalBounds() const override { return VideoBounds(videoType); }
    bool IsDownloadEnabled() const { return downloadEnabled_; }
    void SetDownloadEnabled(bool enabled) { downloadEnabled_ = enabled; }
    bool IsPlayButtonShown() const { return playButtonShown_; }
    void SetPlayButtonShown(bool shown) { playButtonShown_ = shown; }

private:
    // Both flags start true and change only through their setters.
    bool downloadEnabled_ = true;
    bool playButtonShown_ = true;
};

// What the on-canvas video view offers the embedded video object.
class IVideoObserver {
public:
    // The virtual destructor lets an observer be destroyed through this interface.
    virtual ~IVideoObserver() = default;
    virtual void OnPlay() = 0;
    virtual void OnPause() = 0;
    virtual void OnStop() = 0;
};

class ZVideoEmbedded final : public ZObject, public HasVideoTypeComponent, public MediaAssetComponent {
public:
    ZVideoEmbedded(Scene* scene, const tinyzdom2::ZVideo& doc, const ElementStyle& style, const SceneBuildOptions&);
    TBounds2D<float> GetLocalBounds() const override { return VideoBounds(videoType); }
    bool IsDownloadEnabled() const { return downloadEnabled_; }
    void SetDownloadEnabled(bool enabled) { downloadEnabled_ = enabled; }
    // Stored as given; the object never deletes it, and passing nullptr detaches it.
    void SetVideoObserver(IVideoObserver* observer) { observer_ = observer; }
    // Only stored and handed back by GetPlaybackController, which returns null until this is
    // called.
    void SetPlaybackController(common::IVideoPlaybackController* c) { playbackController_ = c; }
    common::IVideoPlaybackController* GetPlaybackController() const { return playbackController_; }
    // Each does nothing while no view is attached.
    void StartPlayback();
    void PausePlayback();
    void StopPlayback();

private:
    bool downloadEnabled_ = true;
    IVideoObserver* observer_ = nullptr;
    common::IVideoPlaybackController* playbackController_ = nullptr;
};

// Markers and pencils have no extent of their own: their local bounds are TBounds2D<float>(0.0f).
class ZMarker final : public ZObject, public HasFillComponent, public HasPointsComponent, public HasThicknessComponent {
public:
    ZMarker(Scene* scene, const tinyzdom2::ZMarker& doc, const ElementStyle& style, const SceneBuildOptions&);
    TBounds2D<float> GetLocalBounds() const override { return TBounds2D<float>(0.0f); }
};

class ZPencil final : public ZObject, public HasFillComponent, public HasPointsComponent, public HasThicknessComponent {
public:
    ZPencil(Scene* scene, const tinyzdom2::ZPencil& doc, const ElementStyle& style, const SceneBuildOptions&);
    TBounds2D<float> GetLocalBounds() const override { return TBounds2D<float>(0.0f); }
};

// 0 for shape types other than oval (1), rectangle (2) and triangle (3).
enum class ShapeKind : int32_t { Other = 0, Oval = 1, Rectangle = 2, Triangle = 3 };

// Unlike the ZRectangular kinds, shapes take the style's colour filter and also expose a hyperlink
// and a corner radius.
class ZShape final : public ZObject,
                     public HasBorderComponent,
                     public HasFillComponent,
                     public RectangularComponent,
                     public HasThicknessComponent,
                     public HasCornerRadiusComponent,
                     public HasHyperlinkComponent {
public:
    ZShape(Scene* scene, const tinyzdom2::ZShape& doc, const ElementStyle& style, const SceneBuildOptions&);
    TBounds2D<float> GetLocalBounds() const override { return RectangularComponent::GetLocalBounds(); }
    const HasHyperlinkComponent* GetLink() const override { return this; }
    ShapeKind GetShapeKind() const { return shapeKind_; }

private:
    ShapeKind shapeKind_;
};

class ZTopicContainer final : public ZObject {
public:
    ZTopicContainer(Scene* scene, const tinyzdom2::ZTopicContainer& doc, const ElementStyle& style,
                    const SceneBuildOptions&);
    const tinyzdom2::Topic* GetTopic() const;
    TopicInfo& GetTopicInfo() { return topicInfo_; }
    const TopicInfo& GetTopicInfo() const { return topicInfo_; }
    // Replaces the value GetLocalBounds returns; nothing else in this class updates it.
    void SetBounds(const TBounds2D<float>& bounds) { bounds_ = bounds; }
    // Empty until the scene stores the focus box's rect.
    TBounds2D<float> GetLocalBounds() const override { return bounds_; }

private:
    // Built once in the constructor from this container and its topic type.
    TopicInfo topicInfo_;
    // Default-constructed until SetBounds is called.
    TBounds2D<float> bounds_;
};

class ZAnimatedImage final : public ZObject, public HasMediaAssetIdComponent, public HasHyperlinkComponent {
public:
    ZAnimatedImage(Scene* scene, const tinyzdom2::ZAnimatedImage& doc, const ElementStyle& style,
                   const SceneBuildOptions&);
    // The unit box, not centred.
    TBounds2D<float> GetLocalBounds() const override { return TBounds2D<float>(0.0f, 1.0f); }
    const HasHyperlinkComponent* GetLink() const override { return this; }
};

}  // namespace talvo::viewer
