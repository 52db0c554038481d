#pragma once
// The entity views of the media kinds (images, animated images, text and rich text), made by object
// kind for the scene view, with everything they draw and load through.

#include <memory>

#include "viewer/views/AnimView.h"
#include "viewer/views/BackgroundLayerViews.h"
#include "viewer/views/ImageViews.h"
#include "viewer/views/TextViews.h"

namespace talvo::viewer {

struct MediaViewResources {
    render::Scene* scene = nullptr;  // the canvas render scene
    render::ModelManager* models = nullptr;
    render::ImageResourceManager* images = nullptr;
    ITiledImageLoader* tiledImageLoader = nullptr;
    TiledImageSource tiledImages;  // the document's model maps
    ZEBImageLoader* zebLoader = nullptr;
    render::GlyphCaches* glyphs = nullptr;
    text::FontManager* fonts = nullptr;
    FontRegistry* fontRegistry = nullptr;
    ShapeModelMaker shapes;
};

// The view of a media object, or null for every other kind.
std::unique_ptr<EntityView> CreateMediaEntityView(const MediaViewResources& resources, ZObject* object,
                                                  IEntityViewObserver* observer);

}  // namespace talvo::viewer
