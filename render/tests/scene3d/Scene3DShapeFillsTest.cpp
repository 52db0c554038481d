// Shape cards of a 3D scene on the GL back end, read back: bitmap fills in the shape's picture, and
// strokes whose width is in screen pixels, a pixel wide whatever the card's scale.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "foundation/testing/TempFolder.h"
#include "foundation/testing/TestJobSystem.h"
#include "render/core/ImageResourceManager.h"
#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "render/models/ImageModel.h"
#include "render/models/ShapeModel.h"
#include "render/tests/ImageFiles.h"
#include "render/tests/scene3d/Scene3DFixture.h"

namespace talvo::render::test {
namespace {

constexpr int32_t kSize = 160;

RGBA Px(const std::vector<RGBA>& pixels, int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * kSize + x]; }

class Scene3DShapeFillsTest : public Scene3DGLTest {
protected:
    Entity3D* AddShape(std::unique_ptr<Shape2D> shape, const glm::mat4& transform) {
        ShapeModel* model =
            CreateShapeModel(GetModelManager(), GetMeshManager(), &GetMaterialManager(), std::move(shape), false);
        auto* entity = static_cast<Entity3D*>(scene->CreateEntityFromShapeModel(model));
        entity->SetTransform(glm::value_ptr(transform));
        return entity;
    }

    // Frames until nothing is pending or below the wanted quality (at most 20); the last one's pixels.
    std::vector<RGBA> DrawSettled(RenderContext& target) {
        RenderSceneResult result{.contentPending = true};
        std::vector<RGBA> pixels;
        for (int32_t frame = 0; frame < 20 && (result.contentPending || result.belowDesiredQuality); ++frame) {
            pixels = Draw(target, PixelView(kSize, kSize), &result);
        }
        EXPECT_FALSE(result.contentPending || result.belowDesiredQuality);
        return pixels;
    }
};

TEST_F(Scene3DShapeFillsTest, ABitmapFilledShapeShowsItsBitmap) {
    RenderContext* target = MakeTarget(kSize, kSize);
    ASSERT_NE(target, nullptr);
    // Red, green / blue, white; 20 shape units a texel over a 40 x 40 square.
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    DataImage* data = GetImageResourceManager().CreateDataImage("quads", texels, 2, 2, TextureFormat::RGBA8, false);
    ASSERT_NE(data, nullptr);
    ImageModel* image = CreateImageModel(GetModelManager(), data);
    auto* impl = static_cast<ImageModelImpl*>(image->GetModelImpl());
    const glm::mat3 imageToShape(glm::vec3(20, 0, 0), glm::vec3(0, 20, 0), glm::vec3(0, 0, 1));
    auto shape = Shape2D::Create();
    shape->ClosePath();
    shape->AddRect(glm::dvec2(0, 0), glm::dvec2(40, 40));
    shape->SetStyle(FillStyle(BitmapFillDef(1, impl, BitmapWrapMode::Clamp, imageToShape)));
    Entity3D* entity = AddShape(std::move(shape), glm::translate(glm::mat4(1.0f), glm::vec3(30, 30, 0)));

    const std::vector<RGBA> pixels = DrawSettled(*target);
    EXPECT_TRUE(entity->cachedRenderValid);
    constexpr float kTolerance = 0.1f * 255;
    EXPECT_TRUE(Near(Px(pixels, 38, 38), 1, 0, 0, 1, kTolerance)) << Px(pixels, 38, 38);
    EXPECT_TRUE(Near(Px(pixels, 62, 38), 0, 1, 0, 1, kTolerance)) << Px(pixels, 62, 38);
    EXPECT_TRUE(Near(Px(pixels, 38, 62), 0, 0, 1, 1, kTolerance)) << Px(pixels, 38, 62);
    EXPECT_TRUE(Near(Px(pixels, 62, 62), 1, 1, 1, 1, kTolerance)) << Px(pixels, 62, 62);
    EXPECT_EQ(Px(pixels, 75, 50), RGBA{});
}

class Scene3DShapeFillsWithJobsTest : public Scene3DShapeFillsTest {
protected:
    void SetUp() override {
        Scene3DShapeFillsTest::SetUp();
        jobs.Start();
    }
    void TearDown() override {
        jobs.Settle();
        Scene3DShapeFillsTest::TearDown();
        jobs.Stop();
    }

    talvo::testing::TestJobSystem jobs;
    talvo::test::TempFolder folder;
};

// While the bitmap loads, the picture shows the placeholder, stays invalid and the frame asks to
// be drawn again; once loaded, the picture is made again with the bitmap.
TEST_F(Scene3DShapeFillsWithJobsTest, AShapesPictureIsMadeAgainOnceItsBitmapHasLoaded) {
    RenderContext* target = MakeTarget(kSize, kSize);
    ASSERT_NE(target, nullptr);
    FileImage* file = GetImageResourceManager().CreateFileImage(WriteQuadrantPng(folder, "quads.png", 2, 2), false, ImageFlag::None);
    ASSERT_NE(file, nullptr);
    ImageModel* image = CreateImageModel(GetModelManager(), file);
    auto* impl = static_cast<ImageModelImpl*>(image->GetModelImpl());
    auto shape = Shape2D::Create();
    shape->ClosePath();
    shape->AddRect(glm::dvec2(0, 0), glm::dvec2(40, 40));
    const glm::mat3 imageToShape(glm::vec3(20, 0, 0), glm::vec3(0, 20, 0), glm::vec3(0, 0, 1));
    shape->SetStyle(FillStyle(BitmapFillDef(1, impl, BitmapWrapMode::Clamp, imageToShape)));
    Entity3D* entity = AddShape(std::move(shape), glm::translate(glm::mat4(1.0f), glm::vec3(30, 30, 0)));

    RenderSceneResult result;
    std::vector<RGBA> pixels = Draw(*target, PixelView(kSize, kSize), &result);
    EXPECT_TRUE(result.contentPending);
    EXPECT_FALSE(entity->cachedRenderValid);
    for (int32_t frame = 0; frame < 50 && (result.contentPending || result.belowDesiredQuality); ++frame) {
        ASSERT_TRUE(jobs.Settle());
        pixels = Draw(*target, PixelView(kSize, kSize), &result);
    }
    EXPECT_FALSE(result.contentPending);
    EXPECT_TRUE(entity->cachedRenderValid);
    EXPECT_TRUE(Near(Px(pixels, 38, 38), 1, 0, 0, 1, 0.1f * 255)) << Px(pixels, 38, 38);
    EXPECT_TRUE(Near(Px(pixels, 62, 62), 1, 1, 1, 1, 0.1f * 255)) << Px(pixels, 62, 62);
}

// The lit rows of a column (or columns of a row) of the read-back picture.
std::vector<int32_t> LitAlong(const std::vector<RGBA>& pixels, int32_t fixed, bool column) {
    std::vector<int32_t> lit;
    for (int32_t i = 0; i < kSize; ++i) {
        const RGBA p = column ? Px(pixels, fixed, i) : Px(pixels, i, fixed);
        if (p.a > 0) lit.push_back(i);
    }
    return lit;
}

TEST_F(Scene3DShapeFillsTest, AHairlineIsOnePixelWideAtEveryScale) {
    for (const float scale : {0.5f, 1.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        renderer.DestroyScene3D(scene);
        scene = static_cast<Scene3D*>(renderer.CreateScene3D());
        RenderContext* target = MakeTarget(kSize, kSize);
        ASSERT_NE(target, nullptr);
        // The outline of a 40 x 20 rectangle, one screen pixel wide, with nothing inside (an open
        // path is not filled).
        auto shape = Shape2D::Create();
        shape->AddRect(glm::dvec2(0, 0), glm::dvec2(40, 20));
        StrokeStyle stroke(FillStyle(Color(1, 0, 0, 1)), 1.0f, LineCap::Butt, LineCap::Butt, LineJoin::Miter, 3.0f);
        stroke.screenSpace = true;
        shape->SetStrokeStyle(stroke);
        const glm::vec2 origin(10.0f, 20.0f);
        AddShape(std::move(shape), glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(origin, 0.0f)),
                                              glm::vec3(scale, scale, 1.0f)));
        scenes->ResetStatistics();
        const std::vector<RGBA> pixels = DrawSettled(*target);
        EXPECT_GT(scenes->GetStatistics().hairlinesDrawn, 0);

        // Down the middle column: the top and bottom edges, one pixel each.
        const std::vector<int32_t> rows = LitAlong(pixels, static_cast<int32_t>(origin.x + 20.0f * scale), true);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_NEAR(rows[0], origin.y, 1.0f);
        EXPECT_NEAR(rows[1], origin.y + 20.0f * scale, 1.0f);
        // Across the middle row: the left and right edges.
        const std::vector<int32_t> columns = LitAlong(pixels, static_cast<int32_t>(origin.y + 10.0f * scale), false);
        ASSERT_EQ(columns.size(), 2u);
        EXPECT_NEAR(columns[0], origin.x, 1.0f);
        EXPECT_NEAR(columns[1], origin.x + 40.0f * scale, 1.0f);
        EXPECT_TRUE(Near(Px(pixels, static_cast<int32_t>(origin.x + 20.0f * scale), rows[0]), 1, 0, 0, 1));
    }
}

// A straight line has bounds without area and so no picture, but its hairline still shows.
TEST_F(Scene3DShapeFillsTest, AStraightLineShowsItsHairline) {
    RenderContext* target = MakeTarget(kSize, kSize);
    ASSERT_NE(target, nullptr);
    auto shape = Shape2D::Create();
    shape->AddLine(glm::dvec2(0, 0), glm::dvec2(100, 0));
    StrokeStyle stroke(FillStyle(Color(0, 0, 1, 1)), 1.0f, LineCap::Butt, LineCap::Butt, LineJoin::Miter, 3.0f);
    stroke.screenSpace = true;
    shape->SetStrokeStyle(stroke);
    AddShape(std::move(shape), glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(20, 50, 0)), glm::vec3(1.2f, 1.2f, 1)));
    const std::vector<RGBA> pixels = DrawSettled(*target);
    const std::vector<int32_t> rows = LitAlong(pixels, 80, true);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0], 50, 1);
    EXPECT_TRUE(Near(Px(pixels, 80, rows[0]), 0, 0, 1, 1));
}

// A dashed hairline keeps its pattern in screen pixels, whatever the card's scale.
TEST_F(Scene3DShapeFillsTest, ADashedHairlineKeepsItsDashesInScreenPixels) {
    const int32_t pattern = GetMaterialManager().CreateDashedLineMaterial({6.0f, 6.0f}, true);
    for (const float scale : {1.0f, 2.5f}) {
        SCOPED_TRACE(scale);
        renderer.DestroyScene3D(scene);
        scene = static_cast<Scene3D*>(renderer.CreateScene3D());
        RenderContext* target = MakeTarget(kSize, kSize);
        ASSERT_NE(target, nullptr);
        auto shape = Shape2D::Create();
        shape->AddLine(glm::dvec2(0, 0), glm::dvec2(120 / scale, 0));
        StrokeStyle stroke(FillStyle(Color(0, 1, 0, 1)), 1.0f, LineCap::Butt, LineCap::Butt, LineJoin::Miter, 3.0f);
        stroke.screenSpace = true;
        stroke.dash.dashPattern = pattern;
        shape->SetStrokeStyle(stroke);
        AddShape(std::move(shape),
                 glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(20, 50, 0)), glm::vec3(scale, scale, 1)));
        const std::vector<RGBA> pixels = DrawSettled(*target);
        ASSERT_EQ(LitAlong(pixels, 60, true).size(), 1u);
        const int32_t row = LitAlong(pixels, 60, true)[0];
        // Runs of lit and unlit pixels along the line, away from its ends: six pixels each.
        std::vector<int32_t> runs;
        bool on = Px(pixels, 24, row).a > 127;
        int32_t length = 0;
        for (int32_t x = 24; x < 136; ++x) {
            const bool lit = Px(pixels, x, row).a > 127;
            if (lit == on) {
                ++length;
                continue;
            }
            runs.push_back(length);
            on = lit;
            length = 1;
        }
        ASSERT_GE(runs.size(), 8u);
        for (size_t i = 1; i < runs.size(); ++i) EXPECT_NEAR(runs[i], 6, 1) << "run " << i;
    }
}

}  // namespace
}  // namespace talvo::render::test
