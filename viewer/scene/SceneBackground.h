/*
 * Apart from the overview's baseline object and the background's opacity, every field here is set
 * in a constructor and has only a getter. BackgroundLayer holds what both layer kinds share and
 * leaves local bounds to its subclasses. Each concrete layer also inherits an image or SWF
 * graphics component, and its override forwards to that component. The background owns its layers
 * through unique pointers, so each layer lives exactly as long as the background.
 */
#pragma once
// The two records a scene builds from the document root besides its objects: how the overview is
// framed and bordered, and the background fill with its parallax layers of images and SWF graphics.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "document/generated/Model_document.h"
#include "viewer/scene/Components.h"

namespace talvo::viewer {

class ZObject;

class SceneOverview : public HasBorderComponent {
public:
    SceneOverview(const tinyzdom2::overview& overview, const ElementStyle& style, const SceneBuildOptions& options);

    // Empty when the document gives no minimumScale frame.
    const std::optional<SimilarityTransform>& GetPlacement() const { return placement_; }
    // Empty until the setter runs. A value that is set may still be null, for example when the
    // smart structure is not linear or names no baseline.
    const std::optional<ZObject*>& GetBaselineObject() const { return baselineObject_; }
    void SetBaselineObject(ZObject* object) { baselineObject_ = object; }
    const std::optional<TBounds2D<double>>& GetFixedBounds() const { return fixedBounds_; }

private:
    std::optional<SimilarityTransform> placement_;
    std::optional<ZObject*> baselineObject_;
    std::optional<TBounds2D<double>> fixedBounds_;
};

// The bounds a FixedOverviewBounds gives; none for automatic or unknown bounds.
std::optional<TBounds2D<double>> FromZdomType(const tinyzdom2::UniquePtr<tinyzdom2::OverviewBounds>& bounds);

// The explicit values start at 1, so a zero value matches neither kind.
enum class BackgroundLayerKind : int32_t { Image = 1, SwfGraphics = 2 };

// The document's layer types counted down: 3 all layers at full alpha, 2 fade between transparent
// layers, 1 opaque, 0 unrecognised.
enum class BackgroundLayerMode : int32_t { Unrecognised = 0, Opaque = 1, FadeBetweenTransparent = 2, AllFullAlpha = 3 };

class BackgroundLayer {
public:
    BackgroundLayer(const tinyzdom2::BackgroundLayer& layer, const ElementStyle& style, BackgroundLayerKind kind);
    virtual ~BackgroundLayer() = default;
    virtual TBounds2D<float> GetLocalBounds() const = 0;

    const MediaAsset& GetMedia() const { return media_; }
    BackgroundLayerKind GetKind() const { return kind_; }
    const SimilarityTransform& GetPlacement() const { return placement_; }
    const ColorFilter& GetColorFilter() const { return colorFilter_; }
    double GetDepth() const { return depth_; }
    double GetFadeScale() const { return fadeScale_; }

private:
    MediaAsset media_;
    BackgroundLayerKind kind_;
    SimilarityTransform placement_;
    ColorFilter colorFilter_;
    double depth_;
    double fadeScale_;
};

class BackgroundImage final : public BackgroundLayer, public ImageComponent {
public:
    BackgroundImage(const tinyzdom2::BackgroundImage& layer, const ElementStyle& style);
    // The qualified call is needed because the same name exists in both bases; it picks the
    // component's bounds to satisfy the layer's pure virtual.
    TBounds2D<float> GetLocalBounds() const override { return ImageComponent::GetLocalBounds(); }
};

class BackgroundSwfGraphics final : public BackgroundLayer, public SwfGraphicsComponent {
public:
    BackgroundSwfGraphics(const tinyzdom2::BackgroundSwfGraphics& layer, const ElementStyle& style,
                          const SceneBuildOptions& options);
    TBounds2D<float> GetLocalBounds() const override { return SwfGraphicsComponent::GetLocalBounds(); }
    bool GetSnapToTwips() const { return snapToTwips_; }
    bool GetSwfCompatibility() const { return swfCompatibility_; }

private:
    // Copied from the build options when the layer is made.
    bool snapToTwips_;
    bool swfCompatibility_;
};

class SceneBackground : public HasFillComponent {
public:
    SceneBackground(const tinyzdom2::background& background, const tinyzdom2::StyleSheet& sheet,
                    const SceneBuildOptions& options);

    BackgroundLayerMode GetLayerMode() const { return layerMode_; }
    // By ascending depth.
    const std::vector<std::unique_ptr<BackgroundLayer>>& GetLayers() const { return layers_; }
    // Starts at 1; the constructor leaves it there.
    float GetOpacity() const { return opacity_; }
    void SetOpacity(float opacity) { opacity_ = opacity; }

private:
    BackgroundLayerMode layerMode_;
    std::vector<std::unique_ptr<BackgroundLayer>> layers_;
    float opacity_ = 1.0f;
};

}  // namespace talvo::viewer
