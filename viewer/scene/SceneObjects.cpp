/*
 * Builds each scene object kind by passing the scene, document object, a colour filter and the
 * kind to ZObject, then feeding the document object or style to each component base. Some kinds
 * take the style's colour filter through StyleColorFilter and others the default ColorFilter.
 * Besides construction, it computes a group's local bounds from its children, sizes the video
 * boxes, forwards embedded-video playback calls to an observer, and maps document shape and topic
 * types onto viewer enums.
 */
#include "viewer/scene/SceneObjects.h"

#include "document/style/StylePropertyGetters.h"
#include "foundation/log/Log.h"

namespace talvo::viewer {

ColorFilter StyleColorFilter(const ElementStyle& style) {
    // GetColorFilter yields an optional holder; an absent filter reaches ConvertColorFilter as
    // nullptr instead of being dereferenced.
    const auto& filter = style.GetColorFilter();
    return ConvertColorFilter(filter ? filter->get() : nullptr);
}

// Groups take the default ColorFilter and no components; their extent comes only from
// GetLocalBounds below.
ZGroup::ZGroup(Scene* scene, const tinyzdom2::ZGroup& doc, const ElementStyle& style, const SceneBuildOptions&)
    : ZObject(scene, doc, style, ColorFilter(), ZObjectKind::Group) {}

TBounds2D<float> ZGroup::GetLocalBounds() const {
    // A group with no children returns TBounds2D<float>(0.0f) instead of an unextended box.
    if (!HasChildren()) return TBounds2D<float>(0.0f);
    const SimilarityTransform placement = GetTransform();
    const glm::dvec2 origin(placement.x, placement.y);
    TBounds2D<double> box;
    // Each child's world box is shifted by the group's position before merging, so the union is
    // expressed about the group origin.
    for (const ZObject* child : GetChildren()) {
        const TBounds2D<double> world = child->GetWorldBounds();
        box.Extend(TBounds2D<double>(world.min - origin, world.max - origin));
    }
    // The centre is kept while the size is divided by the group's scale. Example: a group at (10,
    // 0) with scale 2 and one child whose world box is (10, 0)-(14, 2) gives shifted (0, 0)-(4,
    // 2), centre (2, 1), half size (4, 2) / 4 = (1, 0.5), so the result is (1, 0.5)-(3, 1.5).
    const glm::dvec2 center = box.GetCenter();
    const glm::dvec2 half = box.GetSize() / (2.0 * placement.scale);
    return ToFloatBounds(TBounds2D<double>(center - half, center + half));
}

// Circles take the default ColorFilter, not the style's.
ZCircle::ZCircle(Scene* scene, const tinyzdom2::ZCircle& doc, const ElementStyle& style, const SceneBuildOptions&)
    : ZObject(scene, doc, style, ColorFilter(), ZObjectKind::Circle),
      CircularComponent(doc),
      HasBorderComponent(style),
      HasFillComponent(style),
      HasThicknessComponent(style) {}

// The curve component is built from both style and document object; lines and arrows take the
// style's colour filter.
ZLine::ZLine(Scene* scene, const tinyzdom2::ZLine& doc, const ElementStyle& style, const SceneBuildOptions&)
    : ZObject(scene, doc, style, StyleColorFilter(style), ZObjectKind::Line),
      CurvedLineWithThicknessComponent(style, doc),
      HasFillComponent(style),
      ConnectorComponent(doc) {}

ZArrow::ZArrow(Scene* scene, const tinyzdom2::ZArrow& doc, const ElementStyle& style, const SceneBuildOptions&)
    : ZObject(scene, doc, style, StyleColorFilter(style), ZObjectKind::Arrow),
      CurvedLineWithThicknessComponent(style, doc),
      HasBorderComponent(style),
      HasFillComponent(style),
      ConnectorComponent(doc) {}

// Both option flags are copied here, so later changes to the SceneBuildOptions do not reach this
// object.
ZSwfGraphics::ZSwfGraphics(Scene* scene, const tinyzdom2::ZSwfGraphics& doc, const ElementStyle& style,
                           const SceneBuildOptions& options)
    : ZObject(scene, doc, style, StyleColorFilter(style), ZObjectKind::SwfGraphics),
      MediaAssetComponent(doc),
      PossiblyPlaceholderComponent(doc),
      SwfGraphicsComponent(doc),
      HasHyperlinkComponent(doc),
      snapToTwips_(options.snapToTwips),
      swfCompatibility_(options.swfCompatibility) {}

ZImage::ZImage(Scene* scene, const tinyzdom2::ZImage& doc, const ElementStyle& style, const SceneBuildOptions&)
    : ZObject(scene, doc, style, StyleColorFilter(style), ZObjectKind::Image),
      MediaAssetComponent(doc),
      PossiblyPlaceholderComponent(doc),
      ImageComponent(doc),
      HasHyperlinkComponent(doc) {}

ZText::ZText(Scene* scene, const tinyzdom2::ZText& doc, const ElementStyle& style, const SceneBuildOptions& options)
    : ZObject(scene, doc, style, StyleColorFilter(style), ZObjectKind::Text),
      HasFontComponent(style, options),
      HasTextComponent(doc),
      HasBackgroundCornerRadiusComponent(style),
      PossiblyPlaceholderComponent(doc),
      textOriginNudge_(options.textOriginNudge),
      snapToTwips_(options.snapToTwips) {}

// Content and link list are both derived once from the same document text.
ZRichText::ZRichText(Scene* scene, const tinyzdom2::ZRichText& doc, const ElementStyle& style,
                     const SceneBuildOptions& options)
    : ZObject(scene, doc, style, StyleColorFilter(style), ZObjectKind::RichText),
      HasFontComponent(style, options),
      HasBackgroundCornerRadiusComponent(style),
      PossiblyPlaceholderComponent(doc),
      content_(ConvertRichText(doc.GetText())),
      links_(CollectRichTextLinks(doc.GetText())) {}

TBounds2D<float> VideoBounds(VideoType type) {
    // Both boxes are centred on the origin: half extents 240 x 135 for VideoType::Video, 160 x 120
    // for any other type.
    if (type == VideoType::Video) return TBounds2D<float>(glm::vec2(-240.0f, -135.0f), glm::vec2(240.0f, 135.0f));
    return TBounds2D<float>(glm::vec2(-160.0f, -120.0f), glm::vec2(160.0f, 120.0f));
}

ZVideoExternal::ZVideoExternal(Scene* scene, const tinyzdom2::ZVideo& doc, const ElementStyle& style,
                               const SceneBuildOptions&)
    : ZObject(scene, doc, style, ColorFilter(), ZObjectKind::VideoExternal),
      HasVideoTypeComponent(doc),
      MediaAssetComponent(doc) {}

ZVideoEmbedded::ZVideoEmbedded(Scene* scene, const tinyzdom2::ZVideo& doc, const ElementStyle& style,
                               const SceneBuildOptions&)
    : ZObject(scene, doc, style, ColorFilter(), ZObjectKind::VideoEmbedded),
      HasVideoTypeComponent(doc),
      MediaAssetComponent(doc) {}

void ZVideoEmbedded::StartPlayback() {
    // Forwarded only when an observer has been set through SetVideoObserver.
    if (observer_ != nullptr) observer_->OnPlay();
}
void ZVideoEmbedded::PausePlayback() {
    if (observer_ != nullptr) observer_->OnPause();
}
void ZVideoEmbedded::StopPlayback() {
    if (observer_ != nullptr) observer_->OnStop();
}

// Markers and pencils are built identically apart from their ZObjectKind.
ZMarker::ZMarker(Scene* scene, const tinyzdom2::ZMarker& doc, const ElementStyle& style, const SceneBuildOptions&)
    : ZObject(scene, doc, style, ColorFilter(), ZObjectKind::Marker),
      HasFillComponent(style),
      HasPointsComponent(doc),
      HasThicknessComponent(style) {}

ZPencil::ZPencil(Scene* scene, const tinyzdom2::ZPencil& doc, const ElementStyle& style, const SceneBuildOptions&)
    : ZObject(scene, doc, style, ColorFilter(), ZObjectKind::Pencil),
      HasFillComponent(style),
      HasPointsComponent(doc),
      HasThicknessComponent(style) {}

namespace {

// Only oval, rectangle and triangle map to their own ShapeKind; any other value becomes
// ShapeKind::Other.
ShapeKind ToShapeKind(const tinyzdom2::ShapeType& type) {
    switch (type.GetValue()) {
        case tinyzdom2::ShapeType::kOval: return ShapeKind::Oval;
        case tinyzdom2::ShapeType::kRectangle: return ShapeKind::Rectangle;
        case tinyzdom2::ShapeType::kTriangle: return ShapeKind::Triangle;
        default: return ShapeKind::Other;
    }
}

TopicType ToTopicType(const tinyzdom2::ZTopicContainer& doc) {
    // A document container with no topic, or with a topic of another kind, falls through to the
    // warning.
    const tinyzdom2::Topic* topic = doc.GetTopic().get();
    if (topic != nullptr) {
        switch (topic->GetKind()) {
            case tinyzdom2::Page::kKind: return TopicType::Page;
            case tinyzdom2::StackChapter::kKind: return TopicType::StackChapter;
            case tinyzdom2::PlanetChapter::kKind: return TopicType::PlanetChapter;
            default: break;
        }
    }
    // The bad tag is logged with the container's id, and the container is still treated as a page
    // topic rather than rejected.
    log::Warn("Invalid Topic tag in topic container: \"%s\"", doc.GetId());
    return TopicType::Page;
}

}  // namespace

// The shape kind is resolved once and stored; GetShapeKind never re-reads the document.
ZShape::ZShape(Scene* scene, const tinyzdom2::ZShape& doc, const ElementStyle& style, const SceneBuildOptions&)
    : ZObject(scene, doc, style, StyleColorFilter(style), ZObjectKind::Shape),
      HasBorderComponent(style),
      HasFillComponent(style),
      RectangularComponent(doc),
      HasThicknessComponent(style),
      HasCornerRadiusComponent(style),
      HasHyperlinkComponent(doc),
      shapeKind_(ToShapeKind(doc.GetShapeType())) {}

// The TopicInfo gets this container and the type from ToTopicType, so an unrecognised topic still
// yields a Page TopicInfo.
ZTopicContainer::ZTopicContainer(Scene* scene, const tinyzdom2::ZTopicContainer& doc, const ElementStyle& style,
                                 const SceneBuildOptions&)
    : ZObject(scene, doc, style, ColorFilter(), ZObjectKind::TopicContainer), topicInfo_(this, ToTopicType(doc)) {}

const tinyzdom2::Topic* ZTopicContainer::GetTopic() const {
    // The static_cast assumes the stored document object is a tinyzdom2::ZTopicContainer; the
    // result is null when that container holds no topic.
    return static_cast<const tinyzdom2::ZTopicContainer&>(GetDocumentObject()).GetTopic().get();
}

// Animated images take the style's colour filter and carry a media asset id rather than a
// MediaAssetComponent.
ZAnimatedImage::ZAnimatedImage(Scene* scene, const tinyzdom2::ZAnimatedImage& doc, const ElementStyle& style,
                               const SceneBuildOptions&)
    : ZObject(scene, doc, style, StyleColorFilter(style), ZObjectKind::AnimatedImage),
      HasMediaAssetIdComponent(doc),
      HasHyperlinkComponent(doc) {}

}  // namespace talvo::viewer
