/*
 * Builds the entity view for a media object by switching on its kind. Each view is handed only the
 * resources it uses, and any other kind gets null.
 */
#include "viewer/views/MediaViews.h"

namespace talvo::viewer {

std::unique_ptr<EntityView> CreateMediaEntityView(const MediaViewResources& r, ZObject* object,
                                                  IEntityViewObserver* observer) {
    // Both text kinds share one resource set.
    const TextViewResources text{
        .scene = r.scene, .glyphs = r.glyphs, .fonts = r.fonts, .fontRegistry = r.fontRegistry, .shapes = r.shapes};
    switch (object->GetKind()) {
        case ZObjectKind::Image: {
            // The cast relies on the reported kind matching the object's class.
            auto* image = static_cast<ZImage*>(object);
            return std::make_unique<ZImageView>(
                ImageViewResources{.scene = r.scene, .models = r.models, .loader = r.tiledImageLoader}, image,
                r.tiledImages(*image), observer);
        }
        case ZObjectKind::AnimatedImage:
            return std::make_unique<AnimView>(
                AnimViewResources{.scene = r.scene, .images = r.images, .models = r.models, .loader = r.zebLoader},
                static_cast<ZAnimatedImage*>(object), observer);
        case ZObjectKind::Text:
            return std::make_unique<TextView>(text, static_cast<ZText*>(object), observer);
        case ZObjectKind::RichText:
            return std::make_unique<RichTextView>(text, static_cast<ZRichText*>(object), observer);
        default:
            return nullptr;
    }
}

}  // namespace talvo::viewer
