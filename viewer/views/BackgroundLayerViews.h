#pragma once
// The pieces the background layer stack is built from: one view per background layer, the table
// of how layers fade out as the camera zooms in, and the parallax formulas. The layer views are not
// entity views: they wrap the same image and SWF views as the canvas's image and SWF objects.

#include <functional>
#include <memory>
#include <vector>

#include "foundation/types/SimilarityTransform.h"
#include "render/scene/Scene.h"
#include "viewer/camera/Camera.h"
#include "viewer/scene/SceneBackground.h"
#include "viewer/views/ImageViews.h"
#include "viewer/views/SwfViews.h"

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
    virtual void LoadAsset(AssetManager* assets) = 0;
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
    void LoadAsset(AssetManager*) override { imageView_.Load(); }
    bool IsReady() const override { return imageView_.GetImage()->AreStaticLevelsLoaded(); }
    bool IsLoaded() const override { return imageView_.GetImage()->IsLoaded(); }
    void SetTransform(const SimilarityTransform& transform) override { imageView_.UpdateTransform(transform); }

private:
    ImageView imageView_;
};

// A SWF layer: the same SWF view as the canvas's SWF objects. Its content's offset is known only once
// the model has loaded, so the content is placed again then with the last transform given.
class BackgroundSwfView final : public BackgroundLayerView {
public:
    BackgroundSwfView(const SwfViewResources& resources, const BackgroundSwfGraphics& layer);

    render::Entity* GetRenderEntity() const override { return swfView_.GetGroup(); }
    void LoadAsset(AssetManager* assets) override { swfView_.LoadAsset(assets, -1); }
    // The SWF file has arrived or failed for good: a layer that cannot load never holds up the
    // loading status. Nothing is ready before the file has been asked for.
    bool IsReady() const override;
    bool IsLoaded() const override { return IsReady(); }
    void SetTransform(const SimilarityTransform& transform) override;

    const SwfView& GetSwfView() const { return swfView_; }

private:
    SwfView swfView_;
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
