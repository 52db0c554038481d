// The entity tree of a frame: one node per placement in display-list order, sprites as groups,
// clip masks as masked groups, and stroked shapes built where the sprites around them draw them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "foundation/log/LogCapture.h"
#include "vector/entities/XVGEntityFactory.h"
#include "vector/load/SwfLoader.h"
#include "vector/merge/XVGMerger.h"
#include "vector/model/FrameBounds.h"
#include "vector/testing/SwfBuilder.h"

namespace talvo::xvg {
namespace {

InstanceDef Placement(int32_t id, InstanceKind kind, uint16_t depth, uint16_t clipDepth = 0) {
    InstanceDef p;
    p.characterId = id;
    p.kind = kind;
    p.depth = depth;
    p.clipDepth = clipDepth;
    return p;
}

// Shapes 1 and 2 (a 10 x 20 rectangle at the origin), text 3 with one glyph, image 4, and
// text 5 without glyphs.
FrameDef Definitions() {
    FrameDef frame;
    for (int32_t id : {1, 2}) {
        ShapeDef& s = frame.shapes[id];
        s.id = id;
        s.shape = geometry::Shape2D::Create();
        s.shape->AddRect({0.0, 0.0}, {10.0, 20.0});
        s.bounds = TBounds2D<float>(glm::vec2(0.0f), glm::vec2(200.0f, 400.0f));  // twips
    }
    frame.texts[3].id = 3;
    frame.texts[3].glyphs.push_back(TextGlyph{});
    frame.texts[3].matrix[2][0] = 5.0f;
    frame.images[4].width = 8;
    frame.texts[5].id = 5;
    return frame;
}

std::vector<XVGNodeKind> Kinds(const XVGEntityNode& node) {
    std::vector<XVGNodeKind> kinds;
    for (const XVGEntityNode& child : node.children) kinds.push_back(child.kind);
    return kinds;
}

TEST(EntityFactoryTest, PlacementsBecomeNodesInOrder) {
    FrameDef frame = Definitions();
    SpriteDef& sprite = frame.sprites[6];
    sprite.name = "walker";
    sprite.displayList = {Placement(1, InstanceKind::Shape, 1), Placement(2, InstanceKind::Shape, 2)};
    InstanceDef text = Placement(3, InstanceKind::Text, 2);
    text.matrix[2][0] = 10.0f;
    InstanceDef placed = Placement(6, InstanceKind::Sprite, 4);
    placed.matrix[2][1] = 7.0f;
    placed.colorTransform = Cxform(0.5f);
    frame.displayList = {Placement(1, InstanceKind::Shape, 1), text, Placement(4, InstanceKind::Image, 3), placed};

    const XVGEntityTree tree = CreateXVGEntities(frame);
    using K = XVGNodeKind;
    ASSERT_EQ(Kinds(tree.root), (std::vector<K>{K::Shape, K::Text, K::Image, K::Sprite}));
    // The text matrix applies first, then the placement's.
    EXPECT_EQ(tree.root.children[1].transform.translation, glm::dvec2(15.0, 0.0));
    const XVGEntityNode& group = tree.root.children[3];
    EXPECT_EQ(group.defId, 6);
    EXPECT_EQ(group.transform.translation, glm::dvec2(0.0, 7.0));
    EXPECT_EQ(group.colorTransform, Cxform(0.5f));
    EXPECT_EQ(Kinds(group), (std::vector<K>{K::Shape, K::Shape}));
    ASSERT_EQ(tree.namedSprites.size(), 1u);
    EXPECT_EQ(tree.namedSprites[0].name, "walker");
    EXPECT_EQ(tree.namedSprites[0].path, std::vector<int32_t>{3});
}

TEST(EntityFactoryTest, ButtonsThatOpenAddressesAreLinksFoundByTheirPaths) {
    FrameDef frame = Definitions();
    frame.sprites[7].linkUrl = "https://example.com/";
    frame.sprites[7].displayList = {Placement(1, InstanceKind::Shape, 1)};
    frame.sprites[8].displayList = {Placement(2, InstanceKind::Shape, 1), Placement(7, InstanceKind::Sprite, 2)};
    frame.displayList = {Placement(7, InstanceKind::Sprite, 1), Placement(8, InstanceKind::Sprite, 2)};
    const XVGEntityTree tree = CreateXVGEntities(frame);
    ASSERT_EQ(tree.links.size(), 2u);
    EXPECT_EQ(tree.links[0].url, "https://example.com/");
    EXPECT_EQ(tree.links[0].path, std::vector<int32_t>{0});
    EXPECT_EQ(tree.links[1].path, (std::vector<int32_t>{1, 1})) << "inside a sprite";
    EXPECT_TRUE(tree.namedSprites.empty());
}

TEST(EntityFactoryTest, ClipMasksOpenMaskedGroups) {
    using K = XVGNodeKind;
    FrameDef frame = Definitions();
    // A mask at depth 1 over depth 3, then depths 2, 3 and 4.
    frame.displayList = {Placement(1, InstanceKind::Shape, 1, 3), Placement(2, InstanceKind::Shape, 2),
                         Placement(2, InstanceKind::Shape, 3), Placement(2, InstanceKind::Shape, 4)};
    XVGEntityTree tree = CreateXVGEntities(frame);
    ASSERT_EQ(Kinds(tree.root), (std::vector<K>{K::Shape, K::ClipGroup, K::Shape}));
    EXPECT_EQ(tree.root.children[1].mask, 0);
    EXPECT_EQ(tree.root.children[1].children.size(), 2u);

    // A mask placed last leaves an empty masked group; a mask that makes no node, a group without one.
    frame.displayList = {Placement(1, InstanceKind::Shape, 1), Placement(9, InstanceKind::Shape, 2, 5),
                         Placement(2, InstanceKind::Shape, 3), Placement(1, InstanceKind::Shape, 6, 8)};
    log::LogCapture log;
    tree = CreateXVGEntities(frame);
    ASSERT_EQ(Kinds(tree.root), (std::vector<K>{K::Shape, K::ClipGroup, K::Shape, K::ClipGroup}));
    EXPECT_EQ(tree.root.children[1].mask, -1);
    EXPECT_EQ(tree.root.children[1].children.size(), 1u);
    EXPECT_EQ(tree.root.children[3].mask, 2);
    EXPECT_TRUE(tree.root.children[3].children.empty());
    EXPECT_TRUE(log.Contains(log::LogLevel::Warn, "XVGEntityFactory::CreateShapeEntity: def ID 9 not found"));

    // A sprite used as a mask builds its content without mask handling.
    frame.sprites[7].displayList = {Placement(1, InstanceKind::Shape, 1, 2), Placement(2, InstanceKind::Shape, 2)};
    frame.displayList = {Placement(7, InstanceKind::Sprite, 1, 2), Placement(2, InstanceKind::Shape, 2)};
    tree = CreateXVGEntities(frame);
    ASSERT_EQ(Kinds(tree.root), (std::vector<K>{K::Sprite, K::ClipGroup}));
    EXPECT_EQ(Kinds(tree.root.children[0]), (std::vector<K>{K::Shape, K::Shape}));
    EXPECT_EQ(tree.root.children[1].mask, 0);
}

TEST(EntityFactoryTest, MissingDefinitionsCostOnlyTheirNode) {
    FrameDef frame = Definitions();
    frame.displayList = {Placement(5, InstanceKind::Text, 1), Placement(8, InstanceKind::Text, 2),
                         Placement(8, InstanceKind::Image, 3), Placement(8, InstanceKind::Sprite, 4),
                         Placement(1, InstanceKind::Shape, 5)};
    log::LogCapture log;
    const XVGEntityTree tree = CreateXVGEntities(frame);
    EXPECT_EQ(Kinds(tree.root), std::vector<XVGNodeKind>{XVGNodeKind::Shape});
    EXPECT_EQ(log.Messages(log::LogLevel::Warn),
              (std::vector<std::string>{"XVGEntityFactory::TextEntityFactory::GetTextDef: text def ID 8 not found",
                                        "XVGEntityFactory::CreateImageEntity: image def ID 8 not found",
                                        "XVGEntityFactory::CreateEntityGroup: sprite def ID 8 not found"}));
}

// The sprite's placement matrix: rotation by `degrees`, then scale (sx, sy).
InstanceDef SpritePlacement(int32_t id, double degrees, double sx, double sy) {
    InstanceDef p = Placement(id, InstanceKind::Sprite, 1);
    const Affine2D t = Affine2D::FromTranslationScaleRotation({0.0, 0.0}, {sx, sy}, degrees * M_PI / 180.0);
    p.matrix = glm::mat3(static_cast<float>(t.linear[0][0]), static_cast<float>(t.linear[0][1]), 0.0f,
                         static_cast<float>(t.linear[1][0]), static_cast<float>(t.linear[1][1]), 0.0f, 0.0f, 0.0f, 1.0f);
    return p;
}

// A stroke kept from scaling along one axis follows the other axis's scale, as wide across every
// direction: under sprites that scale unevenly its shape is built where it is drawn. A shape
// without strokes is drawn through the sprites.
TEST(EntityFactoryTest, StrokedShapesUnderUnevenSpritesAreBuiltWhereDrawn) {
    using enum geometry::StrokeScaling;
    // Turned upright by the inner sprite, then stretched along x by the outer one: the shape's x
    // axis is drawn 1 long, its y axis 2 long.
    for (const auto& [scaling, width] : {std::pair{HorizontalOnly, 3.0f}, {VerticalOnly, 6.0f}}) {
        SCOPED_TRACE(static_cast<int>(scaling));
        FrameDef frame = Definitions();
        geometry::StrokeStyle pen(geometry::FillStyle(Color(0.0f, 0.0f, 0.0f, 1.0f)), 3.0f, geometry::LineCap::Round,
                                geometry::LineCap::Round, geometry::LineJoin::Round, 3.0f);
        pen.scaling = scaling;
        frame.shapes[1].shape->SetStrokeStyle(pen);
        frame.sprites[6].displayList = {Placement(1, InstanceKind::Shape, 1), Placement(2, InstanceKind::Shape, 2)};
        frame.sprites[7].displayList = {SpritePlacement(6, 90.0, 1.0, 1.0)};
        frame.displayList = {SpritePlacement(7, 0.0, 2.0, 1.0)};
        const XVGEntityTree tree = CreateXVGEntities(frame);
        const XVGEntityNode& outer = tree.root.children[0];
        const XVGEntityNode& inner = outer.children[0];
        ASSERT_EQ(inner.children.size(), 2u);
        const XVGEntityNode& stroked = inner.children[0];
        const XVGEntityNode& plain = inner.children[1];

        ASSERT_NE(stroked.ownShape, nullptr);
        ASSERT_EQ(stroked.ownShape->GetStrokeStyles().size(), 1u);
        EXPECT_NEAR(stroked.ownShape->GetStrokeStyles()[0].width, width, 1e-5f);
        // Built in the frame's space: the node undoes the sprites, and the rectangle's far corner
        // (10, 20) lies where the sprites draw it.
        const Affine2D world = outer.transform * inner.transform * stroked.transform;
        EXPECT_NEAR(world.linear[0][0], 1.0, 1e-6);
        EXPECT_NEAR(world.linear[1][0], 0.0, 1e-6);
        EXPECT_NEAR(world.linear[0][1], 0.0, 1e-6);
        EXPECT_NEAR(world.linear[1][1], 1.0, 1e-6);
        const TBounds2D<float> bounds = stroked.ownShape->GetBounds();
        EXPECT_NEAR(bounds.min.x, -40.0f - width / 2, 1e-4f);
        EXPECT_NEAR(bounds.max.y, 10.0f + width / 2, 1e-4f);
        // The definition itself is left as it is.
        EXPECT_EQ(frame.shapes[1].shape->GetStrokeStyles()[0].width, 3.0f);

        EXPECT_EQ(plain.ownShape, nullptr);
        EXPECT_EQ(plain.defId, 2);
        const Affine2D drawn = outer.transform * inner.transform * plain.transform;
        EXPECT_NEAR(drawn.linear[0][1], 1.0, 1e-6);
        EXPECT_NEAR(drawn.linear[1][0], -2.0, 1e-6);
    }
}

// Placed straight on the stage, a skewed stroked shape is built where it is drawn just the same
// (the merger leaves such placements alone); evenly scaled and turned ones are drawn through their
// placements.
TEST(EntityFactoryTest, SkewedStrokedPlacementsAreBuiltWhereDrawn) {
    FrameDef frame = Definitions();
    frame.shapes[1].shape->SetStrokeStyle(geometry::StrokeStyle(geometry::FillStyle(Color(0.0f, 0.0f, 0.0f, 1.0f)), 2.0f,
                                                              geometry::LineCap::Round, geometry::LineCap::Round,
                                                              geometry::LineJoin::Round, 3.0f));
    frame.displayList = {Placement(1, InstanceKind::Shape, 1), SpritePlacement(1, 30.0, 2.0, 2.0)};
    frame.displayList[0].matrix[1][0] = 1.0f;  // x += y: the y axis is drawn sqrt(2) long
    frame.displayList[1].kind = InstanceKind::Shape;
    const XVGEntityTree tree = CreateXVGEntities(frame);
    ASSERT_EQ(tree.root.children.size(), 2u);
    ASSERT_NE(tree.root.children[0].ownShape, nullptr);
    EXPECT_NEAR(tree.root.children[0].ownShape->GetStrokeStyles()[0].width, 2.0f, 1e-5f);
    EXPECT_EQ(tree.root.children[0].transform, Affine2D());
    EXPECT_EQ(tree.root.children[1].ownShape, nullptr);
}

}  // namespace
}  // namespace talvo::xvg

namespace talvo::xvg {
namespace {

// Under sprites that only scale along two square axes, however unevenly and turned before or after,
// a stroke follows them as the fill does (a ring squashed flat is thicker at the ends of its long
// axis), unless it is kept from scaling along one axis. A rectangle turned, squashed 10:1 and
// turned again has both axes drawn 7.1 long, yet the squash leaves it a scale of 1 across: a
// stroke built where it is drawn is never widened past twice that, or its outline fills in.
TEST(EntityFactoryTest, StrokesFollowSquareScalesAndStayWithinSquashes) {
    using enum geometry::StrokeScaling;
    struct Case {
        double turn;       // inside the squash
        double turnAfter;  // outside it
        geometry::StrokeScaling scaling;
        bool built;
        float width;
    };
    for (const Case& c : {Case{0.0, 0.0, Both, false, 3.0f}, Case{45.0, 0.0, Both, false, 3.0f},
                          Case{0.0, 45.0, Both, false, 3.0f}, Case{0.0, 0.0, VerticalOnly, true, 3.0f},
                          Case{0.0, 0.0, HorizontalOnly, true, 6.0f}, Case{45.0, 30.0, Both, true, 6.0f}}) {
        SCOPED_TRACE(testing::Message() << c.turn << " " << c.turnAfter << " " << static_cast<int>(c.scaling));
        FrameDef frame = Definitions();
        geometry::StrokeStyle pen(geometry::FillStyle(Color(0.0f, 0.0f, 0.0f, 1.0f)), 3.0f, geometry::LineCap::Round,
                                geometry::LineCap::Round, geometry::LineJoin::Round, 3.0f);
        pen.scaling = c.scaling;
        frame.shapes[1].shape->SetStrokeStyle(pen);
        frame.sprites[6].displayList = {Placement(1, InstanceKind::Shape, 1)};
        frame.sprites[7].displayList = {SpritePlacement(6, c.turn, 1.0, 1.0)};
        frame.sprites[8].displayList = {SpritePlacement(7, 0.0, 10.0, 1.0)};
        frame.displayList = {SpritePlacement(8, c.turnAfter, 1.0, 1.0)};
        const XVGEntityTree tree = CreateXVGEntities(frame);
        const XVGEntityNode& shape = tree.root.children[0].children[0].children[0].children[0];
        ASSERT_EQ(shape.ownShape != nullptr, c.built);
        if (c.built) {
            EXPECT_NEAR(shape.ownShape->GetStrokeStyles()[0].width, c.width, 1e-4f);
        }
    }
}

TEST(EntityFactoryTest, SpritesThatMultiplyWithoutEndAreCut) {
    // A sprite redefined to place itself, and a chain of sprites each placing the next twice:
    // 2^40 placements if followed to the end.
    FrameDef frame = Definitions();
    frame.sprites[100].displayList = {Placement(100, InstanceKind::Sprite, 1), Placement(1, InstanceKind::Shape, 2)};
    for (int32_t id = 200; id < 240; ++id) {
        frame.sprites[id].displayList = {Placement(id + 1, InstanceKind::Sprite, 1), Placement(id + 1, InstanceKind::Sprite, 2)};
    }
    frame.sprites[240].displayList = {Placement(1, InstanceKind::Shape, 1)};
    frame.displayList = {Placement(100, InstanceKind::Sprite, 1), Placement(200, InstanceKind::Sprite, 2)};

    log::LogCapture log;
    const XVGEntityTree tree = CreateXVGEntities(frame);
    ASSERT_EQ(tree.root.children.size(), 2u);
    EXPECT_EQ(tree.root.children[0].children.size(), 1u) << "the sprite inside itself is left out";
    EXPECT_TRUE(log.Contains(log::LogLevel::Warn, "XVGEntityFactory::CreateEntityGroup: sprite def ID 100 places itself"));
    EXPECT_TRUE(log.Contains(log::LogLevel::Warn,
                             "XVGEntityFactory::CreateEntity: more than 200000 entities; the rest are left out"));
    EXPECT_FALSE(ComputeFrameBounds(frame).IsEmpty()) << "and the bounds are found in bounded time";
}

}  // namespace
}  // namespace talvo::xvg

namespace talvo::xvg {
namespace {

// The frame of a whole file as the load job makes it: read, bounds computed, display lists merged.
struct Loaded {
    FrameDef frame;
    TBounds2D<float> bounds;
};
Loaded LoadMerged(const std::vector<uint8_t>& file) {
    InputMemoryStream source(file.data(), static_cast<uint32_t>(file.size()));
    SwfLoadResult result = LoadSwf(SwfLoadParams{}, source);
    EXPECT_EQ(result.status, SwfLoadStatus::Ok);
    Loaded loaded{std::move(result.frameDef), {}};
    loaded.bounds = ComputeFrameBounds(loaded.frame);
    XVGMerger(loaded.frame, kMergedShapeMaxPoints).Merge();
    return loaded;
}

// A file can nest sprites or clip masks far deeper than any stack: the walks stop at their limits,
// say so once, and keep what lies within them.
TEST(EntityFactoryTest, DeepNestingIsCutAtItsLimitWithOneWarning) {
    {
        log::LogCapture log;
        const Loaded loaded = LoadMerged(test::NestedSpritesSwf(100000));
        EXPECT_EQ(loaded.bounds.max, glm::vec2(105.0f, 105.0f)) << "the square beside the sprites";
        const XVGEntityTree tree = CreateXVGEntities(loaded.frame);
        ASSERT_EQ(tree.root.children.size(), 2u);
        // Down the first placement of each sprite (past the wrap each places the next twice, and
        // the tree stops growing at its size limit).
        int32_t levels = 1;
        const XVGEntityNode* node = &tree.root.children[1];
        while (!node->children.empty() && node->children[0].kind == XVGNodeKind::Sprite) {
            node = &node->children[0];
            ++levels;
        }
        EXPECT_EQ(levels, kMaxSpriteNesting);
        EXPECT_TRUE(node->children.empty());
        const std::string cut = "XVGEntityFactory::CreateEntityGroup: sprites nest deeper than 64; the deeper ones are left out";
        const std::vector<std::string> warnings = log.Messages(log::LogLevel::Warn);
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), cut), 1) << ::testing::PrintToString(warnings);
        EXPECT_TRUE(log.Contains(log::LogLevel::Warn, "ComputeFrameBounds: sprites nest deeper than 64"));
    }
    {
        log::LogCapture log;
        const XVGEntityTree tree = CreateXVGEntities(LoadMerged(test::NestedMasksSwf(5000)).frame);
        // Each level: the mask, then its group holding a square, the next mask and the next group.
        int32_t levels = 0;
        const XVGEntityNode* node = &tree.root;
        while (node->children.size() >= 2 && node->children.back().kind == XVGNodeKind::ClipGroup) {
            EXPECT_EQ(node->children.back().mask, static_cast<int32_t>(node->children.size()) - 2);
            node = &node->children.back();
            ++levels;
        }
        EXPECT_EQ(levels, kMaxClipNesting);
        ASSERT_EQ(node->children.size(), 1u) << "the innermost square; the mask past the limit is not drawn";
        EXPECT_EQ(node->children[0].kind, XVGNodeKind::Shape);
        const std::string cut =
            "XVGEntityFactory::PopulateGroup: clip masks nest deeper than 64; what the deeper ones mask is left out";
        const std::vector<std::string> warnings = log.Messages(log::LogLevel::Warn);
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), cut), 1) << ::testing::PrintToString(warnings);
    }
}

}  // namespace
}  // namespace talvo::xvg
