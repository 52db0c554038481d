#pragma once
// The pieces the background layer stack is built from: one view per background layer, the table
// of how layers fade out as the camera zooms in, and the parallax formulas. The layer views are not
// entity views: they wrap the same image view as the canvas's image objects.

#include <functional>
#include <memory>
#include <vector>

#include "foundation/types/SimilarityTransform.h"
#include "render/scene/Scene.h"
#include "viewer/camera/Camera.h"
#include "viewer/scene/SceneBackground.h"
#include "viewer/views/ImageViews.h"

namespace talvo::viewer {

// The tiled image of a media asset, from the document's model maps.
using TiledImageSource = std::function<render::TiledImage*(const MediaAsset& media)>;

class BackgroundLayerView {
public:
    explicit BackgroundLayerView(const BackgroundLayer& layer) : layer_(&layer) {}
    virtual ~BackgroundLayerView() = default;
    BackgroundLayerView(const BackgroundLayerView&) = delete;
    BackgroundLayerView& operator=(const BackgroundLayerView&) = delete;

    virtual render::Entity* GetRenderEntity() const = 0;
    virtual void LoadAsset() = 0;
    virtual void MarkUsed(int frame) { (void)frame; }
    // Drawable, and completely loaded.
    virtual bool IsReady() const = 0;
    virtual bool IsLoaded() const = 0;
    virtual void SetTransform(const SimilarityTransform& transform) = 0;

    float GetOpacity() const { return GetRenderEntity()->GetAlpha(); }
    void SetOpacity(float opacity) { GetRenderEntity()->SetAlpha(opacity); }
    // Tints the layer towards its colour filter.
    void ApplyColorFilter();
    const BackgroundLayer& GetLayer() const { return *layer_; }

private:
    const BackgroundLayer* layer_;
};

class BackgroundImageView final : public BackgroundLayerView {
public:
    BackgroundImageView(const ImageViewResources& resources, const BackgroundImage& layer, render::TiledImage* image);

    render::Entity* GetRenderEntity() const override { return imageView_.GetEntity(); }
    void LoadAsset() override { imageView_.Load(); }
    bool IsReady() const override { return imageView_.GetImage()->AreStaticLevelsLoaded(); }
    bool IsLoaded() const override { return imageView_.GetImage()->IsLoaded(); }
    void SetTransform(const SimilarityTransform& transform) override { imageView_.UpdateTransform(transform); }

private:
    ImageView imageView_;
};

// SWF layers keep their place in the stack (an empty group, placed and faded like any layer); their
// vector content is drawn once SWF graphics are. They count as ready and loaded, so they never hold
// up the loading status.
class BackgroundSwfView final : public BackgroundLayerView {
public:
    BackgroundSwfView(render::Scene& scene, const BackgroundSwfGraphics& layer);
    ~BackgroundSwfView() override;

    render::Entity* GetRenderEntity() const override;
    void LoadAsset() override {}
    bool IsReady() const override { return true; }
    bool IsLoaded() const override { return true; }
    void SetTransform(const SimilarityTransform& transform) override;

private:
    render::Scene* scene_;
    render::EntityGroup* group_;
    SimilarityTransform transform_;
};

// How much of each layer shows at a zoom: one entry per layer, in layer order.
class BackgroundLayerFade {
public:
    struct Entry {
        double depth = 0.0;
        double fadeScale = 0.0;
    };
    void Set(BackgroundLayerMode mode, std::vector<Entry> entries) {
        mode_ = mode;
        entries_ = std::move(entries);
    }
    float GetLayerOpacity(int index, double zoom) const;

private:
    BackgroundLayerMode mode_ = BackgroundLayerMode::Unrecognised;
    std::vector<Entry> entries_;
};

// 1 when the shorter side of the view spans 768 world units.
double GetBackgroundZoom(const Camera& camera);
// 1 for depth 0 (moves with the canvas); deeper layers move and scale less.
double GetParallaxFactor(double depth, double zoom);

}  // namespace talvo::viewer
