/*
 * Implements the background layer views, the fade rule and the zoom and parallax formulas. Each
 * view's constructor places its content at the layer's placement and applies the layer's colour
 * filter, and BackgroundLayerFade gives the opacity of each layer at a zoom.
 */
#include "viewer/views/BackgroundLayerViews.h"

#include <algorithm>
#include <cmath>

#include "viewer/views/FillBorderStyles.h"

namespace talvo::viewer {

void BackgroundLayerView::ApplyColorFilter() {
    GetRenderEntity()->SetColorTransform(ColorFilterToCxform(layer_->GetColorFilter()));
}

BackgroundImageView::BackgroundImageView(const ImageViewResources& resources, const BackgroundImage& layer,
                                         render::TiledImage* image)
    : BackgroundLayerView(layer), imageView_(resources, layer, layer.GetMedia(), image) {
    SetTransform(layer.GetPlacement());
    ApplyColorFilter();
}

BackgroundSwfView::BackgroundSwfView(const SwfViewResources& resources, const BackgroundSwfGraphics& layer)
    : BackgroundLayerView(layer),
      swfView_(resources, layer, layer.GetMedia(),
               SwfPlacementOptions{.origin = layer.origin,
                                   .swfCompatibility = layer.GetSwfCompatibility(),
                                   .snapToTwips = layer.GetSnapToTwips()}) {
    swfView_.SetLoadedCallback([this](bool loaded) {
        if (loaded) swfView_.UpdateTransform(transform_);
    });
    // In this final class the virtual call resolves to BackgroundSwfView::SetTransform, so
    // transform_ holds the placement before any load callback applies it again.
    SetTransform(layer.GetPlacement());
    ApplyColorFilter();
}

bool BackgroundSwfView::IsReady() const {
    const Asset* asset = swfView_.GetAsset();
    return asset != nullptr && asset->GetState() != AssetState::Pending;
}

void BackgroundSwfView::SetTransform(const SimilarityTransform& transform) {
    transform_ = transform;
    swfView_.UpdateTransform(transform);
}

float BackgroundLayerFade::GetLayerOpacity(int index, double zoom) const {
    const auto i = static_cast<size_t>(index);
    if (index > 0 && mode_ == BackgroundLayerMode::Opaque) {
        // An opaque layer hides the ones above it until the zoom passes its fade scale.
        if (entries_[i - 1].fadeScale > zoom) return 0.0f;
    } else if (mode_ == BackgroundLayerMode::AllFullAlpha) {
        return 1.0f;
    }
    // Expects 0 <= index < entry count. The last layer never fades by zoom. Between s and 2s the
    // opacity falls from 1 to 0 on a log scale: s = 100 and zoom ≈ 141.4 give log2(0.707) + 1 =
    // 0.5.
    if (i + 1 >= entries_.size()) return 1.0f;
    const double s = entries_[i].fadeScale;
    if (zoom > 2.0 * s) return 0.0f;
    if (s > zoom) return 1.0f;
    return static_cast<float>(std::log2(s / zoom) + 1.0);
}

// If the smaller of the two values is 384, the zoom is 2; if it is 1536, the zoom is 0.5.
double GetBackgroundZoom(const Camera& camera) { return 768.0 / std::min(camera.sx, camera.sy); }

// Depth 1 at zoom 3 gives 0.25; any depth at zoom 0 gives 1.
double GetParallaxFactor(double depth, double zoom) { return 1.0 / (depth * zoom + 1.0); }

}  // namespace talvo::viewer
