// Placements, sprites and buttons resolved into first-frame display lists.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "vector/display/DisplayLists.h"
#include "vector/shape/GradientStops.h"

namespace talvo::xvg {
namespace {

// The version selects the tag code: 1 gives PlaceObject, 2 gives PlaceObject2, and any other value
// gives PlaceObject3. HasCharacterId is set only for a nonzero id, so Place(0, ...) builds a
// placement that names no character.
std::unique_ptr<swf::PLACEOBJECT> Place(uint16_t id, uint16_t depth, uint8_t version = 2,
                                          swf::PlaceFlag extraFlags = swf::PlaceFlag::None) {
    auto p = std::make_unique<swf::PLACEOBJECT>();
    p->code = version == 1   ? swf::TagCode::PlaceObject
              : version == 2 ? swf::TagCode::PlaceObject2
                             : swf::TagCode::PlaceObject3;
    p->version = version;
    p->ID = id;
    p->depth = depth;
    p->flags = (id != 0 ? swf::PlaceFlag::HasCharacterId : swf::PlaceFlag::None) | extraFlags;
    return p;
}

// The instance a placement appends to a list, if any; the entry already there stays as it was.
std::optional<InstanceDef> InstanceFromPlacement(const swf::PLACEOBJECT& place, const FrameDef& frame) {
    // A sentinel entry at depth 999 shows that a placement only appends at the end and never
    // rewrites what the list already holds.
    std::vector<InstanceDef> list(1);
    list[0].depth = 999;
    const bool added = AppendInstanceFromPlacement(place, frame, list);
    EXPECT_EQ(list.size(), added ? 2u : 1u);
    EXPECT_EQ(list[0].depth, 999);
    if (!added) return std::nullopt;
    return list.back();
}

// Shape 1, text 2, image 3, sprite 4.
FrameDef Definitions() {
    FrameDef frame;
    frame.shapes[1].id = 1;
    frame.texts[2].id = 2;
    // The image and sprite are default-constructed; only their ids as map keys are set here.
    frame.images[3] = ImageDef{};
    frame.sprites[4] = SpriteDef{};
    return frame;
}

TEST(DisplayListTest, PlacementKindsAndUnresolvedIds) {
    const FrameDef frame = Definitions();
    log::LogCapture log;
    EXPECT_EQ(InstanceFromPlacement(*Place(1, 1), frame)->kind, InstanceKind::Shape);
    EXPECT_EQ(InstanceFromPlacement(*Place(2, 1), frame)->kind, InstanceKind::Text);
    EXPECT_EQ(InstanceFromPlacement(*Place(4, 1), frame)->kind, InstanceKind::Sprite);
    // A bitmap is placed directly only by PLACEOBJECT3 with has_image.
    EXPECT_FALSE(InstanceFromPlacement(*Place(3, 1), frame).has_value());
    EXPECT_TRUE(log.Contains(log::LogLevel::Warn, "No def found for ID 3 in swf"));
    EXPECT_EQ(InstanceFromPlacement(*Place(3, 1, 3, swf::PlaceFlag::HasImage), frame)->kind, InstanceKind::Image);
    // A move without a character id looks up id 0.
    EXPECT_FALSE(InstanceFromPlacement(*Place(0, 1, 2, swf::PlaceFlag::HasMove), frame).has_value());
    EXPECT_TRUE(log.Contains(log::LogLevel::Warn, "No def found for ID 0 in swf"));
    // Id 9 is in none of the maps, so nothing is appended.
    EXPECT_FALSE(InstanceFromPlacement(*Place(9, 1), frame).has_value());
}

// A placement of at most a character and a matrix read without a tag makes the instance its tag
// makes, or none where its tag makes none.
TEST(DisplayListTest, PlainPlacementsMakeWhatTheirTagsMake) {
    const FrameDef frame = Definitions();
    log::LogCapture log;
    struct Case {
        uint16_t id;
        uint8_t version;
        bool matrix;
        bool move;
    };
    // Each case pairs an id with a tag version and with matrix or move flags. It is checked
    // against what the equivalent PLACEOBJECT produces.
    const Case cases[] = {
        {1, 2, true, false}, {1, 3, true, false}, {2, 2, false, false}, {4, 3, false, true},
        {1, 2, true, true},  {3, 2, true, false},  // an image is placed by has_image only
        {3, 3, true, false}, {9, 2, true, false},  {0, 2, false, true},  // a move alone looks up id 0
    };
    for (const Case& c : cases) {
        swf::PlainPlacement plain;
        plain.version = c.version;
        plain.ID = c.id;
        plain.depth = 12;
        plain.flags = (c.id != 0 ? swf::PlaceFlag::HasCharacterId : swf::PlaceFlag::None) |
                      (c.matrix ? swf::PlaceFlag::HasMatrix : swf::PlaceFlag::None) |
                      (c.move ? swf::PlaceFlag::HasMove : swf::PlaceFlag::None);
        // In 16.16 fixed point, 3 << 15 is 1.5 and -1 << 14 is -0.25. Translations are twips: -30
        // and 410 become -1.5 and 20.5 at 20 twips per unit.
        plain.matrix.x_scale = swf::Fixed(3 << 15);
        plain.matrix.rotate_skew1 = swf::Fixed(-1 << 14);
        plain.matrix.translate_x = swf::Twips(-30);
        plain.matrix.translate_y = swf::Twips(410);
        auto tag = Place(c.id, plain.depth, c.version, plain.flags);
        tag->matrix = plain.matrix;
        // The expected instance comes from the tag path with the same flags and matrix, so the
        // plain path is held to the tag path field by field.
        const std::optional<InstanceDef> expected = InstanceFromPlacement(*tag, frame);
        // Looked up, and placed as the shape the caller knows it to be where it is one (shape 1).
        for (const int32_t knownShape : {-1, 1}) {
            // A knownShape of 1 is skipped only when it names this very id and the tag path would
            // not make a shape. For every other id, passing 1 must not change the result.
            if (knownShape == c.id && (!expected || expected->kind != InstanceKind::Shape)) continue;
            std::vector<InstanceDef> list(1);
            list[0].depth = 999;
            const bool added = AppendPlainPlacement(plain, frame, list, knownShape);
            const std::string name =
                "id " + std::to_string(c.id) + " v" + std::to_string(c.version) + " known " + std::to_string(knownShape);
            ASSERT_EQ(added, expected.has_value()) << name;
            ASSERT_EQ(list.size(), added ? 2u : 1u) << name;
            EXPECT_EQ(list[0].depth, 999) << name;
            if (!added) continue;
            const InstanceDef& made = list.back();
            EXPECT_EQ(made.matrix, expected->matrix) << name;
            EXPECT_EQ(made.colorTransform, expected->colorTransform) << name;
            EXPECT_EQ(made.characterId, expected->characterId) << name;
            EXPECT_EQ(made.depth, expected->depth) << name;
            EXPECT_EQ(made.clipDepth, expected->clipDepth) << name;
            EXPECT_EQ(made.kind, expected->kind) << name;
            EXPECT_EQ(made.effects, expected->effects) << name;
        }
    }
    EXPECT_TRUE(log.Contains(log::LogLevel::Warn, "No def found for ID 9 in swf"));
}

TEST(DisplayListTest, PlacementMatrixColourAndClip) {
    const FrameDef frame = Definitions();
    auto p = Place(1, 7, 2, swf::PlaceFlag::HasMatrix | swf::PlaceFlag::HasCxform | swf::PlaceFlag::HasClipDepth);
    p->matrix.translate_x = swf::Twips(200);
    p->matrix.translate_y = swf::Twips(-40);
    p->cxform.has_add = true;
    p->cxform.with_alpha = true;
    // With adds over 256, 255 becomes 0.99609375 and -128 becomes -0.5.
    p->cxform.red_add = 255;
    p->cxform.alpha_add = -128;
    p->clip_depth = 9;
    const InstanceDef instance = *InstanceFromPlacement(*p, frame);
    EXPECT_FLOAT_EQ(instance.matrix[2][0], 10.0f);
    EXPECT_FLOAT_EQ(instance.matrix[2][1], -2.0f);
    // Add terms only: multiply stays 1; adds are over 256, not 255.
    EXPECT_EQ(instance.colorTransform.scale, glm::vec4(1.0f));
    EXPECT_FLOAT_EQ(instance.colorTransform.offset.r, 0.99609375f);
    EXPECT_FLOAT_EQ(instance.colorTransform.offset.a, -0.5f);
    EXPECT_EQ(instance.depth, 7);
    EXPECT_EQ(instance.clipDepth, 9);

    swf::CXFORM mul;
    mul.has_mul = true;
    // 128 / 256 gives a red scale of 0.5.
    mul.red_mul = 128;
    mul.alpha_mul = 0;  // no alpha in the record: ignored
    const Cxform c = CxformFromSWF(mul);
    EXPECT_FLOAT_EQ(c.scale.r, 0.5f);
    EXPECT_FLOAT_EQ(c.scale.a, 1.0f);
}

TEST(DisplayListTest, PlacementFiltersAndBlendMode) {
    const FrameDef frame = Definitions();
    auto p = Place(1, 1, 3, swf::PlaceFlag::HasFilterList | swf::PlaceFlag::HasBlendMode);
    auto shadow = std::make_unique<swf::DROPSHADOWFILTER>();
    shadow->colour = swf::RGBA{255, 0, 0, 128};
    // Fixed(4 << 16) is 4.0 and Fixed8(2 << 8) is 2.0, checked as blurX and strength.
    shadow->blur_x = swf::Fixed(4 << 16);
    shadow->distance = swf::Fixed(5 << 16);
    shadow->strength = swf::Fixed8(2 << 8);
    shadow->knockout = true;
    shadow->composite = false;
    shadow->passes = 3;
    p->filters.push_back(std::move(shadow));
    p->filters.push_back(nullptr);  // an unknown filter id
    auto matrix = std::make_unique<swf::COLORMATRIXFILTER>();
    matrix->matrix[4] = 255.0f;
    p->filters.push_back(std::move(matrix));
    p->filters.push_back(std::make_unique<swf::GRADIENTGLOWFILTER>());  // no colours: dropped
    p->filters.push_back(std::make_unique<swf::BLURFILTER>());
    p->blend_mode = 3;
    const InstanceDef instance = *InstanceFromPlacement(*p, frame);
    // Five filters go in. The null entry and the colourless gradient glow are dropped, leaving
    // shadow, colour matrix and blur in their order.
    ASSERT_EQ(instance.effects.filters.size(), 3u);
    const geometry::Filter& f = instance.effects.filters[0];
    EXPECT_EQ(f.kind, geometry::FilterKind::DropShadow);
    // Filter colours are over 255, unlike the colour transform adds, which are over 256.
    EXPECT_FLOAT_EQ(f.color.a, 128.0f / 255.0f);
    EXPECT_EQ(f.blurX, 4.0f);
    EXPECT_EQ(f.distance, 5.0f);
    EXPECT_EQ(f.strength, 2.0f);
    EXPECT_TRUE(f.knockout);
    EXPECT_TRUE(f.hideObject);  // the source is not composited
    EXPECT_EQ(f.passes, 3);
    EXPECT_EQ(instance.effects.filters[1].kind, geometry::FilterKind::ColorMatrix);
    EXPECT_EQ(instance.effects.filters[1].matrix[4], 255.0f);
    EXPECT_EQ(instance.effects.filters[2].kind, geometry::FilterKind::Blur);
    EXPECT_EQ(instance.effects.blendMode, geometry::BlendMode::Multiply);

    // Version 2 carries neither; unknown blend codes are normal.
    p->version = 2;
    // The filter list and blend mode are still set on the tag, so version 2 alone must make the
    // effects empty.
    EXPECT_TRUE(InstanceFromPlacement(*p, frame)->effects.IsEmpty());
    EXPECT_EQ(geometry::BlendModeFromCode(0), geometry::BlendMode::Normal);
    EXPECT_EQ(geometry::BlendModeFromCode(15), geometry::BlendMode::Normal);
    // Code 14 still maps to a mode, while 15 falls back to Normal.
    EXPECT_EQ(geometry::BlendModeFromCode(14), geometry::BlendMode::Hardlight);
}

// Kernels of up to 225 factors are kept, 15 x 15 and a single row of 225 alike; one more is skipped.
TEST(DisplayListTest, ConvolutionKernelsAreKeptUpToTheTapsDrawn) {
    const FrameDef frame = Definitions();
    struct Case {
        uint8_t width, height;
        bool kept;
    };
    // 113 x 2 is 226, one factor past 225, so it is skipped like 226 x 1 even though neither side
    // exceeds 15.
    for (const Case& c : {Case{15, 15, true}, Case{225, 1, true}, Case{1, 225, true}, Case{226, 1, false},
                          Case{113, 2, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto p = Place(1, 1, 3, swf::PlaceFlag::HasFilterList);
        auto convolution = std::make_unique<swf::CONVOLUTIONFILTER>();
        convolution->matrix_x = c.width;
        convolution->matrix_y = c.height;
        // The kernel holds exactly width x height factors, so only the size limit can drop it.
        convolution->matrix.assign(size_t{c.width} * c.height, 1.0f);
        p->filters.push_back(std::move(convolution));
        log::LogCapture capture;
        const InstanceDef instance = *InstanceFromPlacement(*p, frame);
        ASSERT_EQ(instance.effects.filters.size(), c.kept ? 1u : 0u);
        // The warning appears exactly for the kernels that are skipped.
        EXPECT_EQ(capture.Contains(log::LogLevel::Warn, "the filter is skipped"), !c.kept);
        if (c.kept) {
            EXPECT_EQ(instance.effects.filters[0].kernel.size(), size_t{c.width} * c.height);
        }
    }
}

TEST(DisplayListTest, GradientAndConvolutionFilters) {
    const FrameDef frame = Definitions();
    auto p = Place(1, 1, 3, swf::PlaceFlag::HasFilterList);
    // Ratios out of order build the ramp a gradient fill with those records builds.
    auto bevel = std::make_unique<swf::GRADIENTBEVELFILTER>();
    bevel->colours = {swf::RGBA{255, 255, 255, 255}, swf::RGBA{0, 0, 0, 0}, swf::RGBA{0, 0, 0, 255}};
    bevel->ratios = {0, 128, 64};
    bevel->count = 3;
    bevel->distance = swf::Fixed(4 << 16);
    bevel->on_top = true;
    bevel->composite = true;
    p->filters.push_back(std::move(bevel));
    auto convolution = std::make_unique<swf::CONVOLUTIONFILTER>();
    convolution->matrix_x = 3;
    convolution->matrix_y = 1;
    convolution->matrix = {1.0f, 2.0f, 1.0f};
    convolution->divisor = 4.0f;
    convolution->bias = 8.0f;
    convolution->preserve_alpha = true;
    convolution->default_colour = swf::RGBA{0, 255, 0, 255};
    p->filters.push_back(std::move(convolution));
    auto cut = std::make_unique<swf::CONVOLUTIONFILTER>();  // fewer factors than its size: dropped
    cut->matrix_x = 2;
    cut->matrix_y = 2;
    cut->matrix = {1.0f};
    p->filters.push_back(std::move(cut));
    auto huge = std::make_unique<swf::CONVOLUTIONFILTER>();  // beyond the factors drawn: dropped, said so
    huge->matrix_x = 255;
    huge->matrix_y = 255;
    // 255 x 255 is 65025 factors, a complete kernel, so only its size drops it. The warning names
    // those dimensions.
    huge->matrix.assign(255 * 255, 1.0f);
    p->filters.push_back(std::move(huge));
    log::LogCapture capture;
    const InstanceDef instance = *InstanceFromPlacement(*p, frame);
    EXPECT_TRUE(capture.Contains(log::LogLevel::Warn, "convolution kernel of 255 x 255"));
    // Four filters go in. The short kernel and the oversized one are dropped.
    ASSERT_EQ(instance.effects.filters.size(), 2u);

    const geometry::Filter& g = instance.effects.filters[0];
    EXPECT_EQ(g.kind, geometry::FilterKind::GradientBevel);
    EXPECT_EQ(g.distance, 4.0f);
    EXPECT_TRUE(g.onTop);
    // Composite is true here, so the object stays visible, the opposite of the drop shadow above.
    EXPECT_FALSE(g.hideObject);
    std::vector<swf::GRADRECORD> records{{0, swf::RGBA{255, 255, 255, 255}}, {128, swf::RGBA{0, 0, 0, 0}},
                                         {64, swf::RGBA{0, 0, 0, 255}}};
    // The ramp must equal what RampStops builds from the same records, including their 0, 128, 64
    // order.
    EXPECT_EQ(g.stops, RampStops(records, false));
    ASSERT_FALSE(g.stops.empty());
    EXPECT_EQ(g.stops.front().color, Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The last stop sits at offset 1 though no record's ratio is 255.
    EXPECT_EQ(g.stops.back().offset, 1.0f);

    const geometry::Filter& c = instance.effects.filters[1];
    EXPECT_EQ(c.kind, geometry::FilterKind::Convolution);
    EXPECT_EQ(c.kernelWidth, 3);
    EXPECT_EQ(c.kernelHeight, 1);
    EXPECT_EQ(c.kernel, (std::vector<float>{1.0f, 2.0f, 1.0f}));
    EXPECT_EQ(c.divisor, 4.0f);
    EXPECT_EQ(c.bias, 8.0f);
    EXPECT_FALSE(c.clamp);
    EXPECT_TRUE(c.preserveAlpha);
    // The default colour's channels are divided by 255, so green 255 becomes 1.0.
    EXPECT_EQ(c.color, Color(0.0f, 1.0f, 0.0f, 1.0f));
}

TEST(DisplayListTest, SortKeepsFileOrderAtOneDepth) {
    std::vector<InstanceDef> list(3);
    list[0].depth = 2;
    list[0].characterId = 10;
    list[1].depth = 1;
    list[2].depth = 2;
    list[2].characterId = 11;
    // The two depth-2 entries must keep their file order, 10 before 11, so the sort must be
    // stable.
    SortByDepth(list);
    EXPECT_EQ(list[0].depth, 1);
    EXPECT_EQ(list[1].characterId, 10);
    EXPECT_EQ(list[2].characterId, 11);
}

TEST(DisplayListTest, SpriteTakesItsFirstFrameOnly) {
    FrameDef frame = Definitions();
    swf::DEFINESPRITE sprite;
    sprite.ID = 20;
    sprite.tags.push_back(Place(2, 5));
    sprite.tags.push_back(Place(1, 3));
    sprite.tags.push_back(Place(20, 4));  // itself: not defined while its own tags are read
    auto show = std::make_unique<swf::Tag>();
    show->code = swf::TagCode::ShowFrame;
    sprite.tags.push_back(std::move(show));
    // Placed after ShowFrame, so it is outside the first frame and is ignored.
    sprite.tags.push_back(Place(1, 1));
    log::LogCapture log;
    AddSprite(sprite, frame);
    const std::vector<InstanceDef>& list = frame.sprites.at(20).displayList;
    // Of the three placements before ShowFrame, the self-placement is dropped. The other two are
    // ordered by depth: id 1 at depth 3 comes before id 2 at depth 5.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].characterId, 1);
    EXPECT_EQ(list[0].depth, 3);
    EXPECT_EQ(list[1].characterId, 2);
    EXPECT_TRUE(log.Contains(log::LogLevel::Warn, "No def found for ID 20 in swf"));
}

TEST(DisplayListTest, ButtonKeepsUpStateWithDepthsByPosition) {
    FrameDef frame = Definitions();
    swf::DEFINEBUTTON button;
    button.ID = 30;
    auto record = [](uint8_t flags, uint16_t id, uint16_t depth) {
        swf::BUTTONRECORD r;
        r.flags = flags;
        r.character_id = id;
        r.depth = depth;
        return r;
    };
    // Depths 5, 1 and 3; only 1 and 5 are up-state records. The bitmap is placed directly.
    button.records = {record(0x01, 3, 5), record(0x03, 1, 1), record(0x02, 2, 3)};
    AddButton(button, frame);
    const std::vector<InstanceDef>& list = frame.sprites.at(30).displayList;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].characterId, 1);
    EXPECT_EQ(list[0].depth, 0);
    EXPECT_EQ(list[1].characterId, 3);
    EXPECT_EQ(list[1].depth, 2);
    EXPECT_EQ(list[1].kind, InstanceKind::Image);
    EXPECT_EQ(button.records[0].depth, 1);  // the tag's records are sorted in place

    swf::DEFINEBUTTON broken;
    broken.ID = 31;
    broken.records = {record(0x01, 99, 1)};
    log::LogCapture log;
    AddButton(broken, frame);
    // An unresolved id still leaves the button's sprite entry, with an empty list, since at(31)
    // must find it.
    EXPECT_TRUE(frame.sprites.at(31).displayList.empty());
    EXPECT_TRUE(log.Contains(log::LogLevel::Warn, "No def found for ID 99 in swf while creating button instance"));
}

}  // namespace
}  // namespace talvo::xvg
