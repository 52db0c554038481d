/*
 * Builds the overview and background records from the document root. The overview takes its border
 * from its style, fixed bounds only when the document gives FixedOverviewBounds, and a placement
 * only when a minimumScale frame is present. The background takes its fill from its own style and
 * maps the document layer type onto the mode enum. It turns each known layer into an image or SWF
 * graphics layer, each styled by its own stylesheet entry, and then orders the list by depth.
 */
#include "viewer/scene/SceneBackground.h"

#include <algorithm>

#include "document/style/StyleLookup.h"
#include "viewer/scene/SceneObjects.h"

namespace talvo::viewer {

// Without a minimumScale frame, placement_ stays empty. The baseline object is not set here; the
// scene build sets it afterwards.
SceneOverview::SceneOverview(const tinyzdom2::overview& overview, const ElementStyle& style, const SceneBuildOptions&)
    : HasBorderComponent(style), fixedBounds_(FromZdomType(overview.GetOverviewBounds())) {
    // The overview's optional placement is its minimumScale frame.
    if (overview.GetMinimumScale()) placement_ = ConvertTransform(*overview.GetMinimumScale());
}

// A null pointer and any kind other than fixed bounds both give no value rather than a default
// box.
std::optional<TBounds2D<double>> FromZdomType(const tinyzdom2::UniquePtr<tinyzdom2::OverviewBounds>& bounds) {
    if (!bounds || bounds->GetKind() != tinyzdom2::FixedOverviewBounds::kKind) return std::nullopt;
    return ConvertRect(static_cast<const tinyzdom2::FixedOverviewBounds&>(*bounds).GetBoundsInWorld());
}

// The subclass passes its own kind, so GetKind tells image layers from SWF graphics layers. Every
// other field is read from the document layer once, here.
BackgroundLayer::BackgroundLayer(const tinyzdom2::BackgroundLayer& layer, const ElementStyle& style,
                                 BackgroundLayerKind kind)
    : media_(MediaAssetFromDocument(layer)),
      kind_(kind),
      placement_(ConvertTransform(layer.GetLocalToWorld())),
      colorFilter_(StyleColorFilter(style)),
      depth_(layer.GetDepth()),
      fadeScale_(layer.GetFadeScale()) {}

BackgroundImage::BackgroundImage(const tinyzdom2::BackgroundImage& layer, const ElementStyle& style)
    : BackgroundLayer(layer, style, BackgroundLayerKind::Image), ImageComponent(layer) {}

// The two SWF flags are copied out of the build options, so later changes to those options do not
// reach a layer that is already built.
BackgroundSwfGraphics::BackgroundSwfGraphics(const tinyzdom2::BackgroundSwfGraphics& layer, const ElementStyle& style,
                                             const SceneBuildOptions& options)
    : BackgroundLayer(layer, style, BackgroundLayerKind::SwfGraphics),
      SwfGraphicsComponent(layer),
      snapToTwips_(options.snapToTwips),
      swfCompatibility_(options.swfCompatibility) {}

namespace {

// Any document value outside the three known ones maps to Unrecognised instead of failing.
BackgroundLayerMode ToLayerMode(const tinyzdom2::BackgroundLayerType& type) {
    switch (type.GetValue()) {
        case tinyzdom2::BackgroundLayerType::kAllLayersFullAlpha: return BackgroundLayerMode::AllFullAlpha;
        case tinyzdom2::BackgroundLayerType::kFadeBetweenTransparentLayers:
            return BackgroundLayerMode::FadeBetweenTransparent;
        case tinyzdom2::BackgroundLayerType::kOpaque: return BackgroundLayerMode::Opaque;
        default: return BackgroundLayerMode::Unrecognised;
    }
}

}  // namespace

SceneBackground::SceneBackground(const tinyzdom2::background& background, const tinyzdom2::StyleSheet& sheet,
                                 const SceneBuildOptions& options)
    : HasFillComponent(tinyzdom2::GetStyle(background, sheet)), layerMode_(ToLayerMode(background.GetLayerType())) {
    // Null entries and unknown kinds are skipped, so the list can be shorter than the document's.
    for (const auto& layer : background.GetLayers()) {
        if (!layer) continue;
        // Each layer is styled by its own stylesheet entry, not by the background's.
        const ElementStyle style = tinyzdom2::GetStyle(*layer, sheet);
        switch (layer->GetKind()) {
            case tinyzdom2::BackgroundImage::kKind:
                layers_.push_back(
                    std::make_unique<BackgroundImage>(static_cast<const tinyzdom2::BackgroundImage&>(*layer), style));
                break;
            case tinyzdom2::BackgroundSwfGraphics::kKind:
                layers_.push_back(std::make_unique<BackgroundSwfGraphics>(
                    static_cast<const tinyzdom2::BackgroundSwfGraphics&>(*layer), style, options));
                break;
            default: break;  // a layer kind this viewer does not know is left out
        }
    }
    // A stable sort keeps document order among equal depths. For example, layers A, B and C with
    // depths 2, 1 and 1 end up as B, C, A.
    std::stable_sort(layers_.begin(), layers_.end(),
                     [](const auto& a, const auto& b) { return a->GetDepth() < b->GetDepth(); });
}

}  // namespace talvo::viewer
