/*
 * Turns the entity tree that vector/entities derives from a model's frame into render entities
 * under the XVG entity, then finds the entities of each named sprite. TreeBuilder walks the tree
 * depth first: Fill adds each child's entity to its group, and Make creates that entity by node
 * kind, recursing through Fill for sprites and clip groups and recording each node with its entity
 * in built. CreateXVGTreeEntities then follows each named sprite's index path to its node, looks
 * that node up in built and lists the entity with all its descendants.
 */
#include "render/vector/services/XVGTreeEntities.h"

#include <memory>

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

// A shape entity that draws geometry of its own: the model lives as long as the entity.
class OwnShapeEntity final : public EntityImpl {
public:
    OwnShapeEntity(SceneImpl* scene, ModelPtr<ShapeModel> model)
        : EntityImpl(scene, model->GetModelImpl()), model_(std::move(model)) {}

private:
    ModelPtr<ShapeModel> model_;
};

class TreeBuilder {
public:
    TreeBuilder(XVGModelImpl& model, SceneImpl& scene) : model_(model), scene_(scene) {}

    // Fills `group` with the node's children; `made` receives the entity of each child (null where
    // none was made).
    void Fill(const xvg::XVGEntityNode& node, EntityGroupImpl& group, std::vector<EntityImpl*>& made) {
        // made is indexed like node.children, so a later clip group can find its mask sibling by
        // index; assign clears what an earlier call left in it.
        made.assign(node.children.size(), nullptr);
        for (size_t i = 0; i < node.children.size(); ++i) {
            const xvg::XVGEntityNode& child = node.children[i];
            EntityImpl* entity = Make(child);
            // A node whose model can't be found or made gets no entity and leaves null in made;
            // its transforms go with it, and a clip group that names it as mask stays unmasked.
            if (entity == nullptr) continue;
            entity->SetTransform(child.transform);
            if (!child.colorTransform.IsIdentity()) entity->SetColorTransform(child.colorTransform);
            group.AddChild(entity);
            made[i] = entity;
            // Only an earlier sibling that got an entity can mask. With children [shape, clip
            // group with mask 0], the group is masked by the shape's entity; a mask of -1, or one
            // equal to or past the group's own index, leaves the group unmasked.
            if (child.kind == xvg::XVGNodeKind::ClipGroup && child.mask >= 0 &&
                static_cast<size_t>(child.mask) < i && made[child.mask] != nullptr) {
                entity->SetMask(made[child.mask]);
            }
        }
    }

    // The entities made for each node, kept for the named sprites.
    std::vector<std::pair<const xvg::XVGEntityNode*, EntityImpl*>> built;

private:
    EntityImpl* Make(const xvg::XVGEntityNode& node) {
        EntityImpl* entity = nullptr;
        switch (node.kind) {
            case xvg::XVGNodeKind::Shape:
                if (node.ownShape != nullptr) {
                    // Geometry of the node's own is cloned into a new shape model owned by an
                    // OwnShapeEntity; otherwise the entity shares the XVG model's shape model for
                    // defId. Neither found gives null.
                    ModelPtr<ShapeModel> own = MakeShapeModel(GetModelManager(), GetMeshManager(), &GetMaterialManager(),
                                                              node.ownShape->Clone(), false);
                    if (own != nullptr) entity = scene_.AddEntity(std::make_unique<OwnShapeEntity>(&scene_, std::move(own)));
                } else if (ShapeModel* shape = model_.FindShapeModel(node.defId)) {
                    entity = scene_.CreateEntity(shape->GetModelImpl());
                }
                break;
            case xvg::XVGNodeKind::Text:
                if (TextModel* text = model_.FindTextModel(node.defId)) entity = scene_.CreateEntity(text->GetModelImpl());
                break;
            case xvg::XVGNodeKind::Image:
                if (ImageModel* image = model_.FindImageModel(node.defId)) {
                    entity = scene_.CreateImageEntity(static_cast<ImageModelImpl*>(image->GetModelImpl()));
                }
                break;
            case xvg::XVGNodeKind::Sprite:
            case xvg::XVGNodeKind::ClipGroup: {
                EntityGroupImpl* group = scene_.CreateEntityGroup();
                std::vector<EntityImpl*> made;
                // The group is recorded before its children, so built lists nodes in pre-order,
                // and it returns here so the record at the end of Make doesn't add it twice; a
                // group is kept even when none of its children got an entity.
                built.emplace_back(&node, group);
                Fill(node, *group, made);
                return group;
            }
        }
        if (entity != nullptr) built.emplace_back(&node, entity);
        return entity;
    }

    XVGModelImpl& model_;
    SceneImpl& scene_;
};

// Appends the entity's handle, then, for kinds with a child list, each child's subtree in list
// order. The child list is circular with its head as sentinel, so the walk starts at head->next
// and stops on returning to the head.
void CollectPreOrder(EntityImpl* entity, std::vector<Entity*>& out) {
    out.push_back(entity->GetHandle());
    if (!HasChildList(entity->GetKind())) return;
    auto* group = static_cast<EntityGroupImpl*>(entity);
    for (IntrusiveListNode* node = group->GetChildList()->next; node != group->GetChildList(); node = node->next) {
        CollectPreOrder(EntityImpl::FromSiblingNode(node), out);
    }
}

}  // namespace

std::vector<XVGNamedEntities> CreateXVGTreeEntities(XVGModelImpl& model, XVGEntityImpl& entity, SceneImpl& scene) {
    const xvg::FrameDef* frame = model.GetFrameDef();
    // A model with no frame yet builds nothing and names nothing.
    if (frame == nullptr) return {};
    const xvg::XVGEntityTree tree = xvg::CreateXVGEntities(*frame);
    TreeBuilder builder(model, scene);
    std::vector<EntityImpl*> made;
    // The XVG entity itself is the root group, so the frame's top-level items become its direct
    // children.
    builder.Fill(tree.root, entity, made);

    std::vector<XVGNamedEntities> named;
    for (const xvg::XVGNamedSprite& sprite : tree.namedSprites) {
        const xvg::XVGEntityNode* node = &tree.root;
        // sprite.path holds child indices from the root: {2, 0} is the first child of the root's
        // third child. The pointers into the local tree stay valid only until this function
        // returns.
        for (const int32_t index : sprite.path) node = &node->children[static_cast<size_t>(index)];
        // A linear search by node address; a node with no entry in built adds nothing to the
        // result.
        for (const auto& [built, impl] : builder.built) {
            if (built != node) continue;
            XVGNamedEntities entry{sprite.name, {}};
            CollectPreOrder(impl, entry.entities);
            named.push_back(std::move(entry));
            break;
        }
    }
    return named;
}

}  // namespace talvo::render
