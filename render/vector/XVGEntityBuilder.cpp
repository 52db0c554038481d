/*
 * Turns a frame's entity description into scene entities under an XVG entity. CreateXVGEntities
 * gives a tree of nodes, and Builder makes one entity per node recursively. Shapes, texts and
 * images come from the model's definitions, while sprites and clip groups become groups. Builder
 * records which node made which entity. Named sprites and links are then found by their
 * child-index paths and returned as entity handles.
 */
#include "render/vector/XVGEntityBuilder.h"

#include <unordered_map>

#include "render/core/Renderer.h"
#include "render/models/ImageModel.h"
#include "render/models/ShapeModel.h"
#include "render/scene/ImageEntity.h"
#include "render/scene/SceneImpl.h"
#include "render/text/TextModel.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/XVGModel.h"
#include "vector/entities/XVGEntityFactory.h"

namespace talvo::render {
namespace {

// One Builder serves one build; its map keys are node addresses inside the tree, so they hold only
// while that tree lives.
class Builder {
public:
    Builder(XVGModelImpl& model, XVGEntityImpl& owner, SceneImpl& scene) : model_(model), owner_(owner), scene_(scene) {}

    // The node's children below `group`; returns their entities (null where a node made none).
    std::vector<EntityImpl*> AddChildren(xvg::XVGEntityNode& node, EntityGroupImpl& group) {
        std::vector<EntityImpl*> made;
        made.reserve(node.children.size());
        // A null entry stays in `made` for a node that made no entity, so its indices line up with
        // node.children for the mask step. Each entity joins the group before its transform,
        // colour transform and effects are set.
        for (xvg::XVGEntityNode& child : node.children) {
            EntityImpl* entity = Make(child);
            if (entity != nullptr) {
                group.AddChild(entity);
                entity->SetTransform(child.transform);
                if (!child.colorTransform.IsIdentity()) entity->SetColorTransform(child.colorTransform);
                if (!child.effects.IsEmpty()) entity->SetEffects(child.effects);
            }
            made.push_back(entity);
            if (entity != nullptr) entities_[&child] = entity;
        }
        // Masks once every sibling exists: a clip group names a sibling placed before it.
        for (size_t i = 0; i < node.children.size(); ++i) {
            const int32_t mask = node.children[i].mask;
            // A negative or out-of-range mask index is skipped. Example: children [A, B with mask
            // 0] mask B by A, while mask 5 among two children is ignored.
            if (made[i] == nullptr || mask < 0 || mask >= static_cast<int32_t>(made.size())) continue;
            if (made[static_cast<size_t>(mask)] != nullptr) made[i]->SetMask(made[static_cast<size_t>(mask)]);
        }
        return made;
    }

    EntityImpl* Find(const xvg::XVGEntityNode* node) const {
        const auto it = entities_.find(node);
        return it != entities_.end() ? it->second : nullptr;
    }

private:
    EntityImpl* Make(xvg::XVGEntityNode& node) {
        switch (node.kind) {
            case xvg::XVGNodeKind::Shape: {
                // A shape with its own definition becomes a standalone ShapeModel kept by the XVG
                // entity, so it lives as long as the content; if making it fails, the node makes
                // no entity.
                if (node.ownShape != nullptr) {
                    ModelPtr<ShapeModel> own = MakeShapeModel(GetModelManager(), GetMeshManager(), &GetMaterialManager(),
                                                              std::move(node.ownShape), false);
                    if (own == nullptr) return nullptr;
                    EntityImpl* entity = scene_.CreateEntity(own->GetModelImpl());
                    owner_.KeepModel(std::move(own));
                    return entity;
                }
                // Shapes, texts and images look up their definition by defId in the model; a
                // missing definition makes no entity.
                ShapeModel* shape = model_.FindShapeModel(node.defId);
                return shape != nullptr ? scene_.CreateEntity(shape->GetModelImpl()) : nullptr;
            }
            case xvg::XVGNodeKind::Text: {
                TextModel* text = model_.FindTextModel(node.defId);
                return text != nullptr ? scene_.CreateEntity(text->GetModelImpl()) : nullptr;
            }
            case xvg::XVGNodeKind::Image: {
                ImageModel* image = model_.FindImageModel(node.defId);
                return image != nullptr ? scene_.CreateImageEntity(static_cast<ImageModelImpl*>(image->GetModelImpl()))
                                        : nullptr;
            }
            case xvg::XVGNodeKind::Sprite:
            case xvg::XVGNodeKind::ClipGroup: {
                EntityGroupImpl* group = scene_.CreateEntityGroup();
                // Children are built into the new group before the group itself is attached to its
                // parent.
                AddChildren(node, *group);
                return group;
            }
        }
        // Any other node kind makes no entity.
        return nullptr;
    }

    XVGModelImpl& model_;
    XVGEntityImpl& owner_;
    SceneImpl& scene_;
    std::unordered_map<const xvg::XVGEntityNode*, EntityImpl*> entities_;
};

// The entity and every entity below it, a group before its children.
void CollectPreOrder(EntityImpl* entity, std::vector<Entity*>& out) {
    // Recursion depth follows the depth of the entity tree.
    out.push_back(entity->GetHandle());
    if (!HasChildList(entity->GetKind())) return;
    auto* group = static_cast<EntityGroupImpl*>(entity);
    for (IntrusiveListNode* node = group->GetChildList()->next; node != group->GetChildList(); node = node->next) {
        CollectPreOrder(EntityImpl::FromSiblingNode(node), out);
    }
}

}  // namespace

XVGBuiltContent BuildXVGEntityTree(XVGModelImpl& model, XVGEntityImpl& entity, SceneImpl& scene) {
    const xvg::FrameDef* frame = model.GetFrameDef();
    // A model without a frame definition yields empty content.
    if (frame == nullptr) return {};
    xvg::XVGEntityTree tree = xvg::CreateXVGEntities(*frame);
    Builder builder(model, entity, scene);
    builder.AddChildren(tree.root, entity);

    // A node found by its path of child indices from the root; null where none was made.
    auto find = [&](const std::vector<int32_t>& path) -> EntityImpl* {
        const xvg::XVGEntityNode* node = &tree.root;
        for (const int32_t index : path) {
            // A negative or out-of-range index gives null. Example: path {1,0} is the root's
            // second child, then that child's first.
            if (index < 0 || index >= static_cast<int32_t>(node->children.size())) return nullptr;
            node = &node->children[static_cast<size_t>(index)];
        }
        return builder.Find(node);
    };
    XVGBuiltContent content;
    // Each named sprite: its group and all below it.
    for (const xvg::XVGNamedSprite& sprite : tree.namedSprites) {
        EntityImpl* at = find(sprite.path);
        // A named sprite whose node made no entity is left out of the named list.
        if (at == nullptr) continue;
        XVGNamedEntities entry{sprite.name, {}};
        CollectPreOrder(at, entry.entities);
        content.named.push_back(std::move(entry));
    }
    // A link gets only the entity at its path, not the entities below it, and a link whose node
    // made no entity is dropped.
    for (const xvg::XVGLinkSprite& link : tree.links) {
        if (EntityImpl* at = find(link.path)) content.links.push_back({link.url, {at->GetHandle()}});
    }
    return content;
}

}  // namespace talvo::render
