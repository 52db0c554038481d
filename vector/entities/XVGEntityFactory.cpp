#include "vector/entities/XVGEntityFactory.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/matrix.hpp>

#include "foundation/log/Log.h"
#include "vector/entities/ShapeWhereDrawn.h"

namespace talvo::xvg {
namespace {

// A hostile file can nest sprites so that their placements multiply without end (a sprite placed
// twice in each of a long chain of sprites); the tree stops growing at this limit.
constexpr size_t kMaxNodes = 200000;
// Shapes built where they are drawn copy their definitions' points; past this many the rest are
// drawn through their transforms.
constexpr size_t kMaxBuiltPoints = size_t{8} << 20;

size_t PointCount(const geometry::Shape2D& shape) {
    size_t n = 0;
    for (const geometry::Contour& c : shape.GetContours()) n += c.points.size();
    return n;
}

class XVGEntityFactory {
public:
    explicit XVGEntityFactory(const FrameDef& frame) : frame_(frame) {}

    void PopulateGroup(XVGEntityNode& group, const Affine2D& acc, const std::vector<InstanceDef>& list,
                       bool handleMasks) {
        struct OpenMask {
            XVGEntityNode* group;  // null: a mask nested too deep, whose placements are left out
            int32_t maskIndex;
            uint16_t depth;
        };
        std::vector<XVGEntityNode*> groups{&group};
        std::vector<OpenMask> masks;
        for (size_t i = 0; i < list.size(); ++i) {
            const InstanceDef& p = list[i];
            XVGEntityNode* parent = groups.back();
            const bool made = parent != nullptr && CreateEntity(*parent, acc, p, handleMasks && p.clipDepth == 0);
            if (!handleMasks) continue;
            if (p.clipDepth != 0) {
                XVGEntityNode* clip = nullptr;
                int32_t maskIndex = -1;
                if (parent != nullptr && openClips_ < kMaxClipNesting) {
                    // The mask stays a child of the enclosing group, just before the group it masks.
                    if (made) maskIndex = static_cast<int32_t>(parent->children.size()) - 1;
                    parent->children.emplace_back();
                    clip = &parent->children.back();
                } else if (parent != nullptr) {
                    // Past the stencil's reach: neither the mask nor what it covers is drawn.
                    if (made) parent->children.pop_back();
                    if (!clipsCut_) {
                        log::Warn("XVGEntityFactory::PopulateGroup: clip masks nest deeper than %d; what the deeper "
                                  "ones mask is left out",
                                  kMaxClipNesting);
                    }
                    clipsCut_ = true;
                }
                groups.push_back(clip);
                masks.push_back({clip, maskIndex, p.clipDepth});
                ++openClips_;
            }
            while (!masks.empty()) {
                const uint16_t d = masks.back().depth;
                if (d < p.depth) break;
                if (i + 1 < list.size() && d >= list[i + 1].depth) break;
                if (masks.back().group != nullptr) masks.back().group->mask = masks.back().maskIndex;
                masks.pop_back();
                groups.pop_back();
                --openClips_;
            }
        }
        // Masks still open when the list ends cover nothing further out.
        openClips_ -= static_cast<int32_t>(masks.size());
    }

private:
    // Appends the placement's node to `parent`; false when none was made.
    bool CreateEntity(XVGEntityNode& parent, const Affine2D& acc, const InstanceDef& p, bool handleMasks) {
        if (nodes_ >= kMaxNodes) {
            if (!truncated_) {
                log::Warn("XVGEntityFactory::CreateEntity: more than %d entities; the rest are left out",
                          int32_t{kMaxNodes});
            }
            truncated_ = true;
            return false;
        }
        ++nodes_;
        std::optional<XVGEntityNode> node;
        switch (p.kind) {
            case InstanceKind::Shape: node = CreateShapeEntity(acc, p); break;
            case InstanceKind::Text: node = CreateTextEntity(p); break;
            case InstanceKind::Sprite: node = CreateEntityGroup(acc, p, handleMasks); break;
            case InstanceKind::Image: node = CreateImageEntity(p); break;
            case InstanceKind::None: break;
        }
        if (!node) return false;
        node->colorTransform = p.colorTransform;
        node->effects = p.effects;
        parent.children.push_back(std::move(*node));
        return true;
    }

    // `acc`: the transform of the sprites around the placement.
    std::optional<XVGEntityNode> CreateShapeEntity(const Affine2D& acc, const InstanceDef& p) {
        const auto def = frame_.shapes.find(p.characterId);
        if (def == frame_.shapes.end()) {
            log::Warn("XVGEntityFactory::CreateShapeEntity: def ID %d not found", p.characterId);
            return std::nullopt;
        }
        XVGEntityNode node;
        node.kind = XVGNodeKind::Shape;
        node.defId = p.characterId;
        node.transform = AffineOf(p.matrix);
        const geometry::Shape2D* shape = def->second.shape.get();
        const Affine2D placed = acc * node.transform;
        if (shape == nullptr || shape->IsEmpty() || !HasScalingStroke(*shape) ||
            StrokesFollowTransform(*shape, placed.linear)) {
            return node;
        }
        // Neither transform may flatten the plane: the sprites' is undone, and a flat one leaves
        // nothing to see anyway.
        const double accDet = glm::determinant(acc.linear), placedDet = glm::determinant(placed.linear);
        if (!std::isfinite(accDet) || accDet == 0.0 || !std::isfinite(placedDet) || placedDet == 0.0) return node;
        const size_t points = PointCount(*shape);
        if (builtPoints_ + points > kMaxBuiltPoints) {
            if (!builtCut_) {
                log::Warn("XVGEntityFactory::CreateShapeEntity: more than %d points of shapes built where they are "
                          "drawn; the rest draw their strokes through their transforms",
                          static_cast<int32_t>(kMaxBuiltPoints));
            }
            builtCut_ = true;
            return node;
        }
        builtPoints_ += points;
        node.ownShape = BuildShapeWhereDrawn(*shape, placed);
        node.transform = acc.Inverse();
        return node;
    }

    struct TextEntityFactory {
        const FrameDef& frame;

        // The placement's text definition; null (logged) when the frame has none.
        const TextDef* GetTextDef(const InstanceDef& p) const {
            const auto def = frame.texts.find(p.characterId);
            if (def == frame.texts.end()) {
                log::Warn("XVGEntityFactory::TextEntityFactory::GetTextDef: text def ID %d not found", p.characterId);
                return nullptr;
            }
            return &def->second;
        }
    };

    std::optional<XVGEntityNode> CreateTextEntity(const InstanceDef& p) {
        const TextDef* def = TextEntityFactory{frame_}.GetTextDef(p);
        if (def == nullptr || def->glyphs.empty()) return std::nullopt;
        XVGEntityNode node;
        node.kind = XVGNodeKind::Text;
        node.defId = p.characterId;
        node.transform = AffineOf(p.matrix * def->matrix);
        return node;
    }

    std::optional<XVGEntityNode> CreateImageEntity(const InstanceDef& p) {
        if (!frame_.images.contains(p.characterId)) {
            log::Warn("XVGEntityFactory::CreateImageEntity: image def ID %d not found", p.characterId);
            return std::nullopt;
        }
        XVGEntityNode node;
        node.kind = XVGNodeKind::Image;
        node.defId = p.characterId;
        node.transform = AffineOf(p.matrix);
        return node;
    }

    std::optional<XVGEntityNode> CreateEntityGroup(const Affine2D& acc, const InstanceDef& p, bool handleMasks) {
        const auto def = frame_.sprites.find(p.characterId);
        if (def == frame_.sprites.end()) {
            log::Warn("XVGEntityFactory::CreateEntityGroup: sprite def ID %d not found", p.characterId);
            return std::nullopt;
        }
        if (std::find(spritePath_.begin(), spritePath_.end(), p.characterId) != spritePath_.end()) {
            log::Warn("XVGEntityFactory::CreateEntityGroup: sprite def ID %d places itself", p.characterId);
            return std::nullopt;
        }
        if (spritePath_.size() >= static_cast<size_t>(kMaxSpriteNesting)) {
            if (!spritesCut_) {
                log::Warn("XVGEntityFactory::CreateEntityGroup: sprites nest deeper than %d; the deeper ones are left out",
                          kMaxSpriteNesting);
            }
            spritesCut_ = true;
            return std::nullopt;
        }
        XVGEntityNode node;
        node.kind = XVGNodeKind::Sprite;
        node.defId = p.characterId;
        node.transform = AffineOf(p.matrix);
        spritePath_.push_back(p.characterId);
        // The sprite's own transform applies first, then those of the sprites around it.
        PopulateGroup(node, acc * node.transform, def->second.displayList, handleMasks);
        spritePath_.pop_back();
        return node;
    }

    const FrameDef& frame_;
    std::vector<int32_t> spritePath_;  // the sprites being filled, outermost first
    size_t nodes_ = 0;
    size_t builtPoints_ = 0;  // of the shapes built where they are drawn
    int32_t openClips_ = 0;  // clip groups open along the current branch, across sprites
    bool truncated_ = false;
    bool spritesCut_ = false;
    bool clipsCut_ = false;
    bool builtCut_ = false;
};

// The named sprites and the buttons with links, by their paths.
void CollectSprites(const FrameDef& frame, const XVGEntityNode& node, std::vector<int32_t>& path, XVGEntityTree& out) {
    if (node.kind == XVGNodeKind::Sprite) {
        const auto def = frame.sprites.find(node.defId);
        if (def != frame.sprites.end()) {
            if (!def->second.name.empty()) out.namedSprites.push_back({def->second.name, path});
            if (!def->second.linkUrl.empty()) out.links.push_back({def->second.linkUrl, path});
        }
    }
    for (size_t i = 0; i < node.children.size(); ++i) {
        path.push_back(static_cast<int32_t>(i));
        CollectSprites(frame, node.children[i], path, out);
        path.pop_back();
    }
}

}  // namespace

Affine2D AffineOf(const glm::mat3& m) {
    return Affine2D(glm::dmat2(m[0][0], m[0][1], m[1][0], m[1][1]), glm::dvec2(m[2][0], m[2][1]));
}

XVGEntityTree CreateXVGEntities(const FrameDef& frame) {
    XVGEntityTree tree;
    tree.root.kind = XVGNodeKind::Sprite;
    XVGEntityFactory(frame).PopulateGroup(tree.root, Affine2D(), frame.displayList, true);
    std::vector<int32_t> path;
    for (size_t i = 0; i < tree.root.children.size(); ++i) {
        path.assign(1, static_cast<int32_t>(i));
        CollectSprites(frame, tree.root.children[i], path, tree);
    }
    return tree;
}

}  // namespace talvo::xvg
