#pragma once
// What the entities of a loaded (and merged) frame are: one node per placement of every display
// list, in display-list order, with sprites as groups of their own placements and clip masks as
// groups masked by the mask's node. The render side makes one entity per node; the shape, text and
// image nodes name the definitions whose models they draw.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/types/Affine2D.h"
#include "foundation/types/Color.h"
#include "geometry/Effects.h"
#include "geometry/Shape2D.h"
#include "vector/model/FrameDef.h"

namespace talvo::xvg {

enum class XVGNodeKind : uint8_t {
    Shape = 1,
    Text = 2,
    Sprite = 3,     // a group holding the sprite's placements
    Image = 4,
    ClipGroup = 5,  // a group holding the placements a clip mask covers
};

struct XVGEntityNode {
    XVGNodeKind kind = XVGNodeKind::ClipGroup;
    int32_t defId = 0;    // the shape, text, image or sprite definition; 0 for a clip group
    Affine2D transform;   // relative to the parent node
    Cxform colorTransform;
    geometry::EntityEffects effects;
    // A shape with strokes drawn through sprites and a placement that together skew (or scale
    // unevenly a stroke kept from scaling along one axis) is built where it is drawn (its strokes
    // even there, see ShapeWhereDrawn.h): its entity
    // draws this shape rather than the definition's, and `transform` undoes the sprites' transform.
    std::unique_ptr<geometry::Shape2D> ownShape;
    std::vector<XVGEntityNode> children;  // sprites and clip groups
    // Clip groups: the index among the parent's children of the node that masks this group, -1
    // when the mask made no node.
    int32_t mask = -1;
};

struct XVGNamedSprite {
    std::string name;
    // The child indices from the root down to the sprite's node.
    std::vector<int32_t> path;
};

// A button that opens an address: its node is the link's hit area.
struct XVGLinkSprite {
    std::string url;
    std::vector<int32_t> path;  // the child indices from the root down to the button's node
};

struct XVGEntityTree {
    XVGEntityNode root;  // a group with identity transform: the XVG entity itself
    std::vector<XVGNamedSprite> namedSprites;
    std::vector<XVGLinkSprite> links;  // in display-list order, outer buttons before inner ones
};

// Builds the tree of the frame's root display list. Missing definitions cost only their own node
// (each logged once at WARN). Sprites nested deeper than kMaxSpriteNesting, and clip masks nested
// deeper than kMaxClipNesting along a branch together with what they mask, are left out (logged
// once each), so the tree, and every walk over it, stays shallow whatever the file holds.
XVGEntityTree CreateXVGEntities(const FrameDef& frame);

// The placement matrix's affine part (translation in pixels).
Affine2D AffineOf(const glm::mat3& m);

}  // namespace talvo::xvg
