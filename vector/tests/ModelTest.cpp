// Frame bounds, and the byte encoding of shapes, meshes and frame definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/fs/MemoryStream.h"
#include "foundation/log/LogCapture.h"
#include "vector/model/FrameBounds.h"
#include "vector/testing/FrameDefSerial.h"
#include "vector/testing/ShapeSerial.h"

namespace talvo::xvg::test {
namespace {

glm::mat3 Translation(float x, float y) {
    glm::mat3 m(1.0f);
    m[2][0] = x;
    m[2][1] = y;
    return m;
}

FrameDef FrameWithShape() {
    FrameDef frame;
    ShapeDef shape;
    shape.id = 1;
    shape.shape = geometry::Shape2D::Create();
    shape.bounds = TBounds2D<float>(glm::vec2(0, 0), glm::vec2(200, 100));
    frame.shapes[1] = std::move(shape);
    return frame;
}

TEST(FrameBoundsTest, PlacedShapesSpritesAndImages) {
    FrameDef frame = FrameWithShape();
    EXPECT_TRUE(ComputeFrameBounds(frame).IsEmpty());

    frame.displayList.push_back(InstanceDef{Translation(5, 5), {}, 1, 1, 0, InstanceKind::Shape});
    TBounds2D<float> b = ComputeFrameBounds(frame);
    EXPECT_EQ(b.min, glm::vec2(5, 5));
    EXPECT_EQ(b.max, glm::vec2(15, 10));

    FrameDef scaled = FrameWithShape();
    glm::mat3 twice(2.0f);
    twice[2][2] = 1.0f;
    scaled.sprites[2].displayList.push_back(InstanceDef{glm::mat3(1.0f), {}, 1, 1, 0, InstanceKind::Shape});
    scaled.sprites[3].displayList.push_back(InstanceDef{twice, {}, 2, 1, 0, InstanceKind::Sprite});
    scaled.displayList.push_back(InstanceDef{glm::mat3(1.0f), {}, 2, 1, 0, InstanceKind::Sprite});
    b = ComputeFrameBounds(scaled);
    EXPECT_EQ(b.min, glm::vec2(0, 0));
    EXPECT_EQ(b.max, glm::vec2(10, 5));  // the sprite itself is not scaled
    scaled.displayList[0] = InstanceDef{twice, {}, 2, 1, 0, InstanceKind::Sprite};
    EXPECT_EQ(ComputeFrameBounds(scaled).max, glm::vec2(20, 10));
    scaled.displayList[0] = InstanceDef{twice, {}, 3, 1, 0, InstanceKind::Sprite};
    EXPECT_EQ(ComputeFrameBounds(scaled).max, glm::vec2(40, 20));  // nested sprites multiply

    FrameDef image;
    image.images[4] = ImageDef{Path(), 64, 32};
    image.shapes[5].bounds = TBounds2D<float>();  // empty: adds nothing
    image.displayList.push_back(InstanceDef{glm::mat3(1.0f), {}, 4, 1, 0, InstanceKind::Image});
    image.displayList.push_back(InstanceDef{Translation(1000, 1000), {}, 5, 2, 0, InstanceKind::Shape});
    b = ComputeFrameBounds(image);
    EXPECT_EQ(b.max, glm::vec2(64, 32));

    // A sprite that places itself ends at the depth limit instead of the stack's.
    FrameDef loop = FrameWithShape();
    loop.sprites[7].displayList.push_back(InstanceDef{glm::mat3(1.0f), {}, 7, 1, 0, InstanceKind::Sprite});
    loop.sprites[7].displayList.push_back(InstanceDef{glm::mat3(1.0f), {}, 1, 2, 0, InstanceKind::Shape});
    loop.displayList.push_back(InstanceDef{glm::mat3(1.0f), {}, 7, 1, 0, InstanceKind::Sprite});
    EXPECT_EQ(ComputeFrameBounds(loop).max, glm::vec2(10, 5));
}

// What a frame draws reaches past its bounds where a placement's filters spread (in the units of the
// space it is placed in, so through the sprites above it), and where strokes kept as wide on screen
// reach (unscaled); the bounds themselves stay those of the shapes.
TEST(FrameBoundsTest, DrawnBoundsTakeFiltersAndScreenStrokes) {
    geometry::Filter glow;
    glow.kind = geometry::FilterKind::Glow;
    glow.blurX = 8.0f;
    glow.blurY = 4.0f;
    glow.passes = 2;  // reaches 8 by 4
    geometry::Filter shadow;
    shadow.kind = geometry::FilterKind::DropShadow;
    shadow.distance = 6.0f;  // to the right: reaches 6 by 0
    shadow.angle = 0.0f;
    geometry::Filter inner = glow;
    inner.inner = true;  // stays inside the outline
    glm::mat3 twice(2.0f);
    twice[2][2] = 1.0f;
    const auto withFilters = [](InstanceDef entry, std::vector<geometry::Filter> filters) {
        entry.effects.filters = std::move(filters);
        return entry;
    };
    struct Case {
        const char* name;
        std::function<void(FrameDef&)> place;
        glm::vec2 min, max;
    };
    const Case cases[] = {
        {"a glow", [&](FrameDef& f) { f.displayList.push_back(withFilters({Translation(5, 5), {}, 1, 1, 0, InstanceKind::Shape}, {glow})); },
         {-3, 1}, {23, 14}},
        {"a glow and a shadow add up",
         [&](FrameDef& f) { f.displayList.push_back(withFilters({Translation(5, 5), {}, 1, 1, 0, InstanceKind::Shape}, {glow, shadow})); },
         {-9, 1}, {29, 14}},
        {"an inner glow", [&](FrameDef& f) { f.displayList.push_back(withFilters({Translation(5, 5), {}, 1, 1, 0, InstanceKind::Shape}, {inner})); },
         {5, 5}, {15, 10}},
        {"a glow inside a sprite scaled twice",
         [&](FrameDef& f) {
             f.sprites[2].displayList.push_back(withFilters({glm::mat3(1.0f), {}, 1, 1, 0, InstanceKind::Shape}, {glow}));
             f.displayList.push_back(InstanceDef{twice, {}, 2, 1, 0, InstanceKind::Sprite});
         },
         {-16, -8}, {36, 18}},
        {"a glowing sprite",
         [&](FrameDef& f) {
             f.sprites[2].displayList.push_back(InstanceDef{twice, {}, 1, 1, 0, InstanceKind::Shape});
             f.displayList.push_back(withFilters({glm::mat3(1.0f), {}, 2, 1, 0, InstanceKind::Sprite}, {glow}));
         },
         {-8, -4}, {28, 14}},
        {"a 6 px stroke kept as wide on screen",
         [&](FrameDef& f) {
             geometry::StrokeStyle stroke;
             stroke.width = 6.0f;
             stroke.screenSpace = true;
             f.shapes[1].shape->SetStrokeStyle(stroke);
             f.displayList.push_back(InstanceDef{twice, {}, 1, 1, 0, InstanceKind::Shape});
         },
         {-6, -6}, {26, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDef frame = FrameWithShape();
        c.place(frame);
        TBounds2D<float> drawn;
        const TBounds2D<float> bounds = ComputeFrameBounds(frame, nullptr, &drawn);
        EXPECT_EQ(drawn.min, c.min);
        EXPECT_EQ(drawn.max, c.max);
        EXPECT_TRUE(drawn.Contains(bounds));
        EXPECT_EQ(bounds, ComputeFrameBounds(frame));
    }
}

// Shapes are looked up ahead of their use in batches: a list much longer than a batch, with
// placements of missing ids, sprites and shapes of differing sizes among them, must give each
// placement its own shape's bounds, the tail after the last whole batch included.
TEST(FrameBoundsTest, LongListsBoundEveryPlacementByItsOwnShape) {
    FrameDef frame;
    for (int32_t id = 1; id <= 100; ++id) {
        // 1 px wide and `id` px tall (bounds are twips).
        frame.shapes[id].bounds = TBounds2D<float>(glm::vec2(0, 0), glm::vec2(20, 20.0f * static_cast<float>(id)));
    }
    frame.sprites[500].displayList.push_back(InstanceDef{glm::mat3(1.0f), {}, 3, 1, 0, InstanceKind::Shape});
    float maxY = 0.0f, minY = 0.0f, maxX = 0.0f;
    for (int32_t i = 1; i <= 99; ++i) {
        const auto depth = static_cast<uint16_t>(i);
        const float x = static_cast<float>(i);
        if (i % 7 == 0) {
            frame.displayList.push_back(InstanceDef{Translation(1000, 1000), {}, 4000 + i, depth, 0, InstanceKind::Shape});
        } else if (i % 11 == 0) {
            frame.displayList.push_back(InstanceDef{Translation(x, -x), {}, 500, depth, 0, InstanceKind::Sprite});
            minY = std::min(minY, -x);  // the sprite's shape 3 is 3 px tall from there
            maxX = std::max(maxX, x + 1.0f);
        } else {
            frame.displayList.push_back(InstanceDef{Translation(x, 0), {}, i, depth, 0, InstanceKind::Shape});
            maxY = std::max(maxY, static_cast<float>(i));
            maxX = std::max(maxX, x + 1.0f);
        }
    }
    const TBounds2D<float> b = ComputeFrameBounds(frame);
    EXPECT_EQ(b.min, glm::vec2(1, minY));
    EXPECT_EQ(b.max, glm::vec2(maxX, maxY));
}

// A stage placement's bounds are its shape's corners through the identity times its matrix, as a
// sprite's are through the sprite's matrix times it. Matrices of -0 entries, infinities, NaNs and
// large and tiny numbers must give the bounds that product gives, bit for bit, and the entry is
// set only where the product is the placement's matrix itself.
TEST(FrameBoundsTest, StagePlacementsAreBoundedThroughTheIdentityProduct) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<glm::mat3> matrices = {
        glm::mat3(0.5f, 0.25f, 0.0f, -0.125f, 1.5f, 0.0f, 3.0f, -7.0f, 1.0f),
        glm::mat3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -0.0f, 4.0f, 1.0f),      // -0 translation
        glm::mat3(-0.0f, -1.0f, 0.0f, 1.0f, -0.0f, 0.0f, 2.0f, 2.0f, 1.0f),    // a turn with -0 scales
        glm::mat3(1.0f, -0.0f, 0.0f, 0.0f, 1.0f, -0.0f, 0.0f, 0.0f, 1.0f),     // -0 in the third row
        glm::mat3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, inf, 0.0f, 1.0f),
        glm::mat3(1.0f, 0.0f, 0.0f, nan, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f),
        glm::mat3(3e38f, 0.0f, 0.0f, 0.0f, 1e-38f, 0.0f, -3e38f, 1e-45f, 1.0f),
    };
    FrameDef frame = FrameWithShape();
    frame.shapes[1].bounds = TBounds2D<float>(glm::vec2(-20, 40), glm::vec2(200, 100));
    for (const glm::mat3& m : matrices) frame.displayList.push_back(InstanceDef{m, {}, 1, 1, 0, InstanceKind::Shape});
    std::vector<PlacementBounds> placed;
    ComputeFrameBounds(frame, &placed);
    ASSERT_EQ(placed.size(), matrices.size());
    for (size_t i = 0; i < matrices.size(); ++i) {
        SCOPED_TRACE(i);
        const glm::mat3 world = glm::mat3(1.0f) * matrices[i];
        const bool same = std::memcmp(&world, &matrices[i], sizeof world) == 0;
        EXPECT_EQ(placed[i].set, same);
        if (!same) continue;
        glm::mat3 twips = world;
        twips[2][0] *= 20.0f;
        twips[2][1] *= 20.0f;
        const TBounds2D<float> expected = TransformRect(frame.shapes[1].bounds, twips);
        EXPECT_EQ(std::memcmp(&placed[i].bounds, &expected, sizeof expected), 0);
    }
    EXPECT_TRUE(placed[0].set);
    EXPECT_FALSE(placed[1].set);
}

std::vector<uint8_t> Bytes(MemoryStream& s) {
    std::vector<uint8_t> out(static_cast<size_t>(s.GetSize()));
    s.Rewind();
    s.Read(out.data(), static_cast<int32_t>(out.size()));
    s.Rewind();
    return out;
}

std::vector<uint8_t> FloatBytes(std::initializer_list<float> values) {
    std::vector<uint8_t> out;
    for (float f : values) {
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

// Ids as a file and a merge give them: runs from 1 and from the glyph range, scattered ids that
// fall on the same slots of a small table, zero, negative and very large ids. The table grows many
// times over while references taken early are held.
TEST(ShapeTableTest, EveryIdFindsItsOwnDefinitionAsTheTableGrows) {
    std::vector<int32_t> ids;
    for (int32_t id = 1; id <= 300; ++id) ids.push_back(id);
    for (int32_t id = kFirstGlyphShapeId; id < kFirstGlyphShapeId + 300; ++id) ids.push_back(id);
    for (int32_t k = 1; k <= 40; ++k) ids.push_back(k * 4096 + 3001);  // same low bits
    for (int32_t id : {0, -1, -65536, INT32_MAX, INT32_MIN, (1 << 20) - 1, 1 << 20, (1 << 20) + 1}) ids.push_back(id);

    ShapeTable table;
    EXPECT_EQ(table.Find(1), nullptr);
    EXPECT_EQ(table.find(1), table.end());
    ShapeDef& first = table[ids[0]];
    first.id = ids[0];
    for (size_t i = 1; i < ids.size(); ++i) {
        ShapeDef& def = table[ids[i]];
        EXPECT_EQ(def.id, 0) << "a new id gets a new, empty definition: " << ids[i];
        def.id = ids[i];
        def.bounds = TBounds2D<float>(glm::vec2(static_cast<float>(i)));
    }
    ASSERT_EQ(table.size(), ids.size());
    EXPECT_EQ(&table[ids[0]], &first) << "definitions stay where they are while the table grows";
    for (size_t i = 0; i < ids.size(); ++i) {
        const ShapeDef* found = table.Find(ids[i]);
        ASSERT_NE(found, nullptr) << ids[i];
        EXPECT_EQ(found->id, ids[i]);
        EXPECT_EQ(&table.find(ids[i])->second, found);
        EXPECT_EQ(table.find(ids[i])->first, ids[i]);
    }
    for (int32_t missing : {301, kFirstGlyphShapeId + 300, 41 * 4096 + 3001, -2}) {
        EXPECT_FALSE(table.contains(missing)) << missing;
    }
    // Asking again for an id is the same definition, not a second one.
    table[ids[5]].shape = geometry::Shape2D::Create();
    EXPECT_EQ(table.size(), ids.size());
    EXPECT_NE(table.at(ids[5]).shape, nullptr);

    // Walks see every definition once, in the order they were added; a moved table keeps them,
    // moved on or assigned over a table of its own, and the table moved from is empty, for use again.
    ShapeTable moved = std::move(table);
    EXPECT_TRUE(table.empty());  // NOLINT(bugprone-use-after-move): moved-from state is specified
    EXPECT_EQ(table.begin(), table.end());
    EXPECT_EQ(table.Find(ids[0]), nullptr);
    table[ids[1]].shape = table.NewShape();
    EXPECT_EQ(table.size(), 1u);
    ShapeTable assigned;
    assigned[ids[0]].shape = assigned.NewShape();
    assigned = std::move(moved);
    EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move): moved-from state is specified
    size_t at = 0;
    for (const auto& [id, def] : std::as_const(assigned)) {
        ASSERT_LT(at, ids.size());
        EXPECT_EQ(id, ids[at]);
        EXPECT_EQ(&def, assigned.Find(ids[at]));
        ++at;
    }
    EXPECT_EQ(at, ids.size());
}

// Shapes made in a table's blocks live on where a merge puts them: in another table, or alone,
// after the table that made them is gone; definitions replaced or dropped free theirs. Under the
// address sanitizer a block freed too early or never freed fails this.
TEST(ShapeTableTest, ShapesMadeByATableOutliveIt) {
    constexpr int32_t kCount = 70;  // a few blocks' worth
    const auto drawn = [](int32_t id) {
        return TBounds2D<float>(glm::vec2(0.0f), glm::vec2(static_cast<float>(id), 1.0f));
    };
    ShapeTable kept;
    OwnedShape alone;
    {
        ShapeTable table;
        for (int32_t id = 1; id <= kCount; ++id) {
            ShapeDef& def = table[id];
            def.id = id;
            def.shape = table.NewShape();
            def.shape->AddRect(glm::dvec2(0.0), glm::dvec2(id, 1.0));
        }
        // A later definition of an id replaces the shape, from the table or from the heap.
        table[3].shape = table.NewShape();
        table[3].shape->AddRect(glm::dvec2(0.0), glm::dvec2(3.0, 1.0));
        table[4].shape = geometry::Shape2D::Create();
        table[4].shape->AddRect(glm::dvec2(0.0), glm::dvec2(4.0, 1.0));
        for (int32_t id = 1; id <= kCount; id += 3) kept[id] = std::move(table[id]);
        alone = std::move(table[kCount - 1].shape);
    }
    for (int32_t id = 1; id <= kCount; id += 3) {
        ASSERT_NE(kept.at(id).shape, nullptr) << id;
        EXPECT_EQ(kept.at(id).shape->GetBounds(), drawn(id)) << id;
    }
    EXPECT_EQ(alone->GetBounds(), drawn(kCount - 1));
    kept.clear();
    // The block of the last shape stays until that shape goes.
    alone->AddRect(glm::dvec2(0.0), glm::dvec2(kCount + 1, 1.0));
    EXPECT_EQ(alone->GetBounds(), drawn(kCount + 1));
}

TEST(ShapeSerialTest, ValueRecordsHaveTheirLayout) {
    MemoryStream red(64, 64);
    WriteFillStyle(red, geometry::FillStyle(Color(1, 0, 0, 1)));
    std::vector<uint8_t> expected{0, 0, 0, 0};
    const auto floats = FloatBytes({1, 1, 0, 0});
    expected.insert(expected.end(), floats.begin(), floats.end());
    EXPECT_EQ(Bytes(red), expected);

    MemoryStream identity(64, 64);
    WriteMatrix(identity, glm::mat3(1.0f));
    EXPECT_EQ(Bytes(identity), FloatBytes({1, 0, 0, 0, 1, 0, 0, 0, 1}));

    log::LogCapture log;
    MemoryStream empty(64, 64);
    WriteFillStyle(empty, geometry::FillStyle());
    EXPECT_EQ(Bytes(empty), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    geometry::FillStyle back(Color(1, 1, 1, 1));
    EXPECT_TRUE(ReadFillStyle(empty, back));
    EXPECT_EQ(back.GetKind(), geometry::FillKind::None);
    EXPECT_EQ(log.Messages(log::LogLevel::Warn), (std::vector<std::string>{"Empty fill style!", "Empty fill style!"}));

    geometry::Gradient noStops;
    MemoryStream gradient(128, 64);
    WriteFillStyle(gradient, geometry::FillStyle(noStops));
    EXPECT_EQ(gradient.GetSize(), 4 + 5 * 4 + 4 * 4 + 36);

    geometry::MeshData mesh(geometry::VertexType::Position2, 3, 3, false);
    for (int32_t i = 0; i < 3; ++i) mesh.SetIndex(i, static_cast<uint32_t>(2 - i));
    MemoryStream meshBytes(256, 64);
    WriteMeshData(meshBytes, mesh);
    const auto m = Bytes(meshBytes);
    int32_t wide = -1, indexBytes = -1;
    std::memcpy(&wide, m.data() + 8, 4);
    std::memcpy(&indexBytes, m.data() + 20 + 24, 4);
    EXPECT_EQ(wide, 0);
    EXPECT_EQ(indexBytes, 6);
    std::optional<geometry::MeshData> read = ReadMeshData(meshBytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->GetIndex(0), 2u);
    EXPECT_EQ(read->GetVertexCount(), 3);
}

TEST(ShapeSerialTest, ShapesRoundTripWithTheirStyles) {
    auto shape = geometry::Shape2D::Create();
    shape->SetStyle(geometry::FillStyle(Color(1, 0, 0, 1)));
    shape->SetStrokeStyle(geometry::StrokeStyle(geometry::FillStyle(Color(0, 0, 1, 1)), 2.0f, geometry::LineCap::Butt,
                                                   geometry::LineCap::Square, geometry::LineJoin::Miter, 4.0f));
    shape->MoveTo(0, 0);
    shape->LineTo(10, 0);
    shape->QuadTo(10, 10, 0, 10);
    shape->ClosePath();
    shape->SetContourTag(ToBits(geometry::WindingTag::NonZero));
    shape->SetStyle(geometry::CreateLinearGradient(0, 0, 1, 1, {{Color(1, 1, 1, 1), 0.0f}, {Color(0, 0, 0, 1), 1.0f}},
                                                 geometry::GradientSpread::Reflect, geometry::GradientUnit::Point));
    shape->AddRect(1, 1, 3, 3);
    geometry::BitmapFillDef bitmap;
    bitmap.imageId = 42;
    bitmap.wrapMode = geometry::BitmapWrapMode::Clamp;
    shape->NewContour();
    shape->SetStyle(geometry::FillStyle(bitmap));
    shape->AddRect(5, 5, 6, 6);

    MemoryStream stream(4096, 4096);
    WriteShapeDef(stream, *shape);
    stream.Rewind();
    std::unique_ptr<geometry::Shape2D> back = ReadShapeDef(stream);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetContours().size(), shape->GetContours().size());
    for (size_t i = 0; i < shape->GetContours().size(); ++i) {
        const geometry::Contour& a = shape->GetContours()[i];
        const geometry::Contour& b = back->GetContours()[i];
        EXPECT_EQ(a.verbs, b.verbs);
        EXPECT_EQ(a.points, b.points);
        EXPECT_EQ(a.closed, b.closed);
        EXPECT_EQ(a.tag, b.tag);
        // The same styles, wherever they sit in the lists.
        if (a.fillStyle != 0) {
            EXPECT_EQ(shape->GetFillStyle(a.fillStyle), back->GetFillStyle(b.fillStyle));
        }
        if (a.strokeStyle != 0) {
            EXPECT_EQ(shape->GetStrokeStyle(a.strokeStyle), back->GetStrokeStyle(b.strokeStyle));
        }
    }
}

// A stream whose fill list repeats a style reads back shorter; contours keep their own fill.
TEST(ShapeSerialTest, RepeatedStylesKeepTheirContours) {
    MemoryStream stream(1024, 1024);
    stream.WriteInt32(3);
    for (const Color& c : {Color(0, 0, 0, 1), Color(1, 0, 0, 1), Color(1, 0, 0, 1)}) {
        WriteFillStyle(stream, geometry::FillStyle(c));
    }
    stream.WriteInt32(0);
    stream.WriteInt32(1);
    stream.WriteInt32(2);
    const uint8_t verbs[2] = {ToBits(geometry::PathVerb::Move), ToBits(geometry::PathVerb::Line)};
    stream.Write(verbs, 2);
    stream.WriteInt32(2);
    for (float f : {0.0f, 0.0f, 4.0f, 4.0f}) stream.WriteFloat(f);
    stream.WriteInt32(0);
    stream.WriteInt32(3);  // the second red
    stream.WriteInt32(0);
    stream.WriteBool(false);
    stream.Rewind();
    std::unique_ptr<geometry::Shape2D> shape = ReadShapeDef(stream);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetFillStyles().size(), 2u);
    EXPECT_EQ(shape->GetFillStyle(shape->GetContours()[0].fillStyle), geometry::FillStyle(Color(1, 0, 0, 1)));
}

TEST(ShapeSerialTest, DamagedRecordsFail) {
    auto shape = geometry::Shape2D::Create();
    shape->MoveTo(0, 0);
    shape->LineTo(1, 1);
    MemoryStream stream(1024, 1024);
    WriteShapeDef(stream, *shape);
    std::vector<uint8_t> bytes = Bytes(stream);
    // The point count of the only contour (after 4 + 20 + 4 + 4 + 4 + 2 bytes) made larger than the
    // data, then made to disagree with the verbs.
    const size_t pointCount = 4 + 20 + 4 + 4 + 4 + 2;
    for (int32_t points : {0x10000000, 1}) {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + pointCount, &points, 4);
        if (points == 1) damaged.resize(damaged.size() - 8);
        MemoryStream in(damaged.data(), static_cast<int32_t>(damaged.size()));
        log::LogCapture log;
        EXPECT_EQ(ReadShapeDef(in), nullptr);
        EXPECT_FALSE(log.Messages(log::LogLevel::Error).empty());
    }
    // A mesh index past its vertices.
    geometry::MeshData mesh(geometry::VertexType::Position2, 2, 1, true);
    mesh.SetIndex(0, 5);
    MemoryStream meshBytes(256, 64);
    WriteMeshData(meshBytes, mesh);
    meshBytes.Rewind();
    log::LogCapture log;
    EXPECT_FALSE(ReadMeshData(meshBytes).has_value());
}

TEST(FrameDefSerialTest, RoundTripsEveryRecord) {
    LoaderJobResult result;
    result.status = 0;
    FrameDef& frame = result.frameDef;
    frame = FrameWithShape();
    frame.fonts[3] = FontDef{{{7, kFirstGlyphShapeId}}, 3};
    TextDef text;
    text.id = 4;
    text.glyphs.push_back(TextGlyph{1.5f, 2.0f, 0.6f, 3, 7, 0xFF0000FF});
    text.matrix = Translation(3, 4);
    text.bounds = TBounds2D<float>(glm::vec2(-1, -2), glm::vec2(3, 4));
    frame.texts[4] = text;
    frame.images[5] = ImageDef{Path(Root::None, "/tmp/bitmaps/5.png"), 64, 32};
    InstanceDef placed{Translation(5, 6), Cxform(glm::vec4(1, 0.5f, 1, 1), glm::vec4(0.1f, 0, 0, 0)), 1, 3, 9,
                       InstanceKind::Shape};
    geometry::Filter shadow;
    shadow.kind = geometry::FilterKind::DropShadow;
    shadow.color = Color(1.0f, 0.5f, 0.0f, 0.25f);
    shadow.blurX = 3.5f;
    shadow.angle = 0.785f;
    shadow.inner = true;
    shadow.hideObject = true;
    shadow.onTop = true;
    shadow.passes = 2;
    geometry::Filter matrix;
    matrix.kind = geometry::FilterKind::ColorMatrix;
    matrix.matrix[2] = 0.5f;
    matrix.matrix[19] = -255.0f;
    geometry::Filter glow;
    glow.kind = geometry::FilterKind::GradientBevel;
    glow.stops = {{Color(1.0f, 0.0f, 0.0f, 1.0f), 0.0f}, {Color(0.0f, 0.0f, 1.0f, 0.5f), 1.0f}};
    geometry::Filter convolution;
    convolution.kind = geometry::FilterKind::Convolution;
    convolution.kernelWidth = 3;
    convolution.kernelHeight = 2;
    convolution.kernel = {1, 2, 3, 4, 5, 6};
    convolution.divisor = 0.0f;
    convolution.bias = -3.0f;
    convolution.clamp = false;
    convolution.preserveAlpha = true;
    convolution.color = Color(0.0f, 1.0f, 0.0f, 0.5f);
    placed.effects = geometry::EntityEffects{{shadow, matrix, glow, convolution}, geometry::BlendMode::Darken};
    frame.sprites[6].displayList.push_back(placed);
    frame.displayList.push_back(InstanceDef{glm::mat3(1.0f), {}, 6, 1, 0, InstanceKind::Sprite});
    frame.width = 11000;
    frame.height = 8000;
    result.bounds = TBounds2D<float>(glm::vec2(0), glm::vec2(10, 5));

    MemoryStream stream(4096, 4096);
    WriteLoaderJobResult(stream, result);
    stream.Rewind();
    LoaderJobResult back;
    ASSERT_TRUE(ReadLoaderJobResult(stream, back));
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.bounds.max, glm::vec2(10, 5));
    const FrameDef& f = back.frameDef;
    EXPECT_EQ(f.shapes.at(1).bounds.max, glm::vec2(200, 100));
    EXPECT_EQ(f.fonts.at(3).glyphShapes.at(7), kFirstGlyphShapeId);
    EXPECT_EQ(f.texts.at(4).glyphs[0].color, 0xFF0000FFu);
    EXPECT_EQ(f.texts.at(4).matrix, text.matrix);
    EXPECT_EQ(f.images.at(5).path.GetString(), "/tmp/bitmaps/5.png");
    const InstanceDef& p = f.sprites.at(6).displayList.at(0);
    EXPECT_EQ(p.matrix, placed.matrix);
    EXPECT_EQ(p.colorTransform.scale, placed.colorTransform.scale);
    EXPECT_EQ(p.clipDepth, 9);
    EXPECT_EQ(p.effects, placed.effects);
    EXPECT_EQ(f.displayList.at(0).kind, InstanceKind::Sprite);
    EXPECT_EQ(f.width, 11000);

    // A failed result carries its status alone; a cut stream fails to read.
    MemoryStream failed(64, 64);
    WriteLoaderJobResult(failed, LoaderJobResult{3, {}, {}});
    EXPECT_EQ(failed.GetSize(), 4);
    std::vector<uint8_t> cut = Bytes(stream);
    cut.resize(cut.size() / 2);
    MemoryStream in(cut.data(), static_cast<int32_t>(cut.size()));
    LoaderJobResult partial;
    EXPECT_FALSE(ReadLoaderJobResult(in, partial));

    MemoryStream inputBytes(256, 64);
    WriteLoaderJobInput(inputBytes, LoaderJobInput{Path(Root::None, "/a/b.swf"), Path(Root::None, "/a/bitmaps")});
    inputBytes.Rewind();
    LoaderJobInput input;
    ASSERT_TRUE(ReadLoaderJobInput(inputBytes, input));
    EXPECT_EQ(input.imageFolder.GetString(), "/a/bitmaps");
}

}  // namespace
}  // namespace talvo::xvg::test
