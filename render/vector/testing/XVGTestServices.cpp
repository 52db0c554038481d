#include "render/vector/testing/XVGTestServices.h"

#include "render/models/ImageModel.h"
#include "render/scene/ImageEntity.h"
#include "render/scene/SceneImpl.h"
#include "render/text/TextModel.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"
#include "vector/load/SwfLoader.h"
#include "vector/merge/XVGMerger.h"
#include "vector/model/FrameBounds.h"

namespace talvo::render::test {
namespace {

Affine2D ToAffine(const glm::mat3& m) {
    return Affine2D(glm::dmat2(m[0][0], m[0][1], m[1][0], m[1][1]), glm::dvec2(m[2][0], m[2][1]));
}

class Builder {
public:
    Builder(XVGModelImpl& model, SceneImpl& scene) : model_(model), scene_(scene), frame_(*model.GetFrameDef()) {}

    void Build(const std::vector<xvg::InstanceDef>& list, EntityGroupImpl& parent, int32_t level) {
        // Clip layers open groups that stay current while the items lie at or under their depth.
        struct Layer {
            EntityGroupImpl* group;
            EntityImpl* mask;
            uint16_t clipDepth;
        };
        std::vector<Layer> layers;
        auto current = [&]() -> EntityGroupImpl& { return layers.empty() ? parent : *layers.back().group; };
        auto close = [&]() {
            layers.back().group->SetMask(layers.back().mask);
            layers.pop_back();
        };
        for (const xvg::InstanceDef& item : list) {
            while (!layers.empty() && item.depth > layers.back().clipDepth) close();
            EntityImpl* entity = Make(item, level);
            if (entity == nullptr) continue;
            current().AddChild(entity);
            if (item.clipDepth != 0) {
                EntityGroupImpl* group = scene_.CreateEntityGroup();
                current().AddChild(group);
                layers.push_back({group, entity, item.clipDepth});
            }
        }
        while (!layers.empty()) close();
    }

private:
    EntityImpl* Make(const xvg::InstanceDef& item, int32_t level) {
        EntityImpl* entity = nullptr;
        Affine2D transform = ToAffine(item.matrix);
        switch (item.kind) {
            case xvg::InstanceKind::Shape:
                if (ShapeModel* shape = model_.FindShapeModel(item.characterId)) entity = scene_.CreateEntity(shape->GetModelImpl());
                break;
            case xvg::InstanceKind::Text:
                if (TextModel* text = model_.FindTextModel(item.characterId)) {
                    entity = scene_.CreateEntity(text->GetModelImpl());
                    const auto def = frame_.texts.find(item.characterId);
                    if (def != frame_.texts.end()) transform = transform * ToAffine(def->second.matrix);
                }
                break;
            case xvg::InstanceKind::Image:
                if (ImageModel* image = model_.FindImageModel(item.characterId)) {
                    entity = scene_.CreateImageEntity(static_cast<ImageModelImpl*>(image->GetModelImpl()));
                }
                break;
            case xvg::InstanceKind::Sprite: {
                const auto sprite = frame_.sprites.find(item.characterId);
                if (sprite == frame_.sprites.end() || level > 8) break;
                EntityGroupImpl* group = scene_.CreateEntityGroup();
                Build(sprite->second.displayList, *group, level + 1);
                entity = group;
                break;
            }
            case xvg::InstanceKind::None: break;
        }
        if (entity == nullptr) return nullptr;
        entity->SetTransform(transform);
        if (!item.colorTransform.IsIdentity()) entity->SetColorTransform(item.colorTransform);
        return entity;
    }

    XVGModelImpl& model_;
    SceneImpl& scene_;
    const xvg::FrameDef& frame_;
};

}  // namespace

void ImmediateXVGLoader::Load(const Path& source, const Path& bitmapFolder, XVGLoadListener& listener) {
    auto it = files_.find(source.GetString());
    if (it == files_.end()) {
        ++loads_;
        xvg::SwfLoadParams params;
        params.imageFolder = bitmapFolder;
        xvg::SwfLoadResult result = xvg::LoadSwf(params, source);
        Entry entry;
        if (result.status == xvg::SwfLoadStatus::Ok) {
            xvg::XVGMerger(result.frameDef, xvg::kMergedShapeMaxPoints).Merge();
            entry.bounds = xvg::ComputeFrameBounds(result.frameDef);
            entry.frame = std::make_shared<const xvg::FrameDef>(std::move(result.frameDef));
        }
        it = files_.emplace(source.GetString(), std::move(entry)).first;
    }
    if (it->second.frame != nullptr) {
        if (listener.onLoaded) listener.onLoaded(it->second.frame, it->second.bounds);
    } else if (listener.onFailed) {
        listener.onFailed();
    }
}

std::vector<XVGNamedEntities> BuildXVGEntities(XVGModelImpl& model, XVGEntityImpl& entity, SceneImpl& scene) {
    if (model.GetFrameDef() == nullptr) return {};
    Builder(model, scene).Build(model.GetFrameDef()->displayList, entity, 0);
    return {};
}

ScopedXVGServices::ScopedXVGServices() {
    SetXVGLoader(&loader);
    SetXVGEntityFactory(&BuildXVGEntities);
}

ScopedXVGServices::~ScopedXVGServices() {
    SetXVGEntityFactory(nullptr);
    SetXVGLoader(nullptr);
}

}  // namespace talvo::render::test
