// The ramp atlas: equal gradients share a row, rows outlive frames, the atlas grows to its bound
// (pages of rows past the first texture's height), a row drawn with this frame is never taken, and
// a full atlas gives no row (logged once) until the next frame frees the rows not drawn with since.

#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "render/canvas/GradientRamps.h"
#include "render/canvas/testing/CanvasFixture.h"

namespace talvo::render::test {
namespace {

class GradientRampsTest : public CanvasTest {
protected:
    // A red-to-blue gradient whose middle stop is grey level `level` / 4096: as many distinct
    // gradients as levels.
    static Gradient Numbered(int32_t level, float x1 = 8.0f) {
        const float grey = static_cast<float>(level) / 4096.0f;
        const FillStyle fill = CreateLinearGradient(
            0, 0, x1, 0, {{Color(1, 0, 0, 1), 0.0f}, {Color(grey, grey, grey, 1), 0.5f}, {Color(0, 0, 1, 1), 1.0f}},
            GradientSpread::Pad, GradientUnit::Point);
        return *fill.GetGradient();
    }
};

TEST_F(GradientRampsTest, EqualGradientsShareARowAcrossFrames) {
    GradientRamps& ramps = GradientRamps::Get();
    renderer.BeginFrame();
    const GradientRampRow first = ramps.Acquire(Numbered(1));
    ASSERT_NE(first.texture, nullptr);
    EXPECT_EQ(ramps.Acquire(Numbered(1, 100.0f)).row, first.row) << "the geometry plays no part";
    const GradientRampRow other = ramps.Acquire(Numbered(2));
    EXPECT_NE(other.row, first.row);
    Gradient linear = Numbered(1);
    linear.interpolation = GradientInterpolation::LinearRgb;
    EXPECT_NE(ramps.Acquire(linear).row, first.row) << "the interpolation is part of the ramp";
    renderer.EndFrame();

    renderer.BeginFrame();
    const GradientRampRow again = ramps.Acquire(Numbered(1));
    EXPECT_EQ(again.row, first.row);
    EXPECT_EQ(again.texture, first.texture);
    EXPECT_FLOAT_EQ(again.v, (static_cast<float>(first.row) + 0.5f) / static_cast<float>(ramps.GetCapacity()));
    EXPECT_EQ(ramps.GetRowCount(), 3);
    renderer.EndFrame();
}

TEST_F(GradientRampsTest, AFullAtlasGivesNoRowUntilRowsGoUnused) {
    GradientRamps& ramps = GradientRamps::Get();
    log::LogCapture capture;
    renderer.BeginFrame();
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < GradientRamps::kMaxRows; ++i) {
        const GradientRampRow row = ramps.Acquire(Numbered(i));
        ASSERT_NE(row.texture, nullptr) << i;
        rows.push_back(row.row);
    }
    EXPECT_EQ(ramps.GetCapacity(), GradientRamps::kMaxRows);
    // Every row is drawn with this frame: none may be rewritten under the draws recorded already.
    EXPECT_EQ(ramps.Acquire(Numbered(GradientRamps::kMaxRows)).texture, nullptr);
    EXPECT_EQ(ramps.Acquire(Numbered(GradientRamps::kMaxRows + 1)).texture, nullptr);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"GradientRamps::Acquire: all 16384 ramp rows are drawn with this frame; further "
                                       "gradients are drawn in one colour"});
    renderer.EndFrame();

    renderer.BeginFrame();
    // Gradient 0 is drawn again; the new one takes the row unused longest, which is not gradient 0's.
    const GradientRampRow kept = ramps.Acquire(Numbered(0));
    EXPECT_EQ(kept.row, rows[0]);
    const GradientRampRow reused = ramps.Acquire(Numbered(GradientRamps::kMaxRows));
    ASSERT_NE(reused.texture, nullptr);
    EXPECT_NE(reused.row, rows[0]);
    EXPECT_EQ(ramps.GetRowCount(), GradientRamps::kMaxRows);
    renderer.EndFrame();
}

TEST_F(GradientRampsTest, RowsIdleForAWhileAreReusedBeforeTheAtlasGrows) {
    GradientRamps& ramps = GradientRamps::Get();
    renderer.BeginFrame();
    for (int32_t i = 0; i < GradientRamps::kInitialRows; ++i) ASSERT_NE(ramps.Acquire(Numbered(i)).texture, nullptr);
    renderer.EndFrame();
    EXPECT_EQ(ramps.GetCapacity(), GradientRamps::kInitialRows);
    // Recently drawn rows stay: a new ramp grows the atlas.
    renderer.BeginFrame();
    EXPECT_EQ(ramps.Acquire(Numbered(1000)).row, GradientRamps::kInitialRows);
    renderer.EndFrame();
    EXPECT_EQ(ramps.GetCapacity(), 2 * GradientRamps::kInitialRows);
    for (int32_t frame = 0; frame <= GradientRamps::kIdleFrames; ++frame) {
        renderer.BeginFrame();
        renderer.EndFrame();
    }
    // The free rows of the grown atlas come first, then the rows idle longest.
    renderer.BeginFrame();
    for (int32_t i = 0; i < GradientRamps::kInitialRows - 1; ++i) ASSERT_NE(ramps.Acquire(Numbered(2000 + i)).texture, nullptr);
    EXPECT_LT(ramps.Acquire(Numbered(3000)).row, GradientRamps::kInitialRows);
    renderer.EndFrame();
    EXPECT_EQ(ramps.GetCapacity(), 2 * GradientRamps::kInitialRows);
}

// 5,000 distinct gradients in one frame, each on its own 2 x 2 square: every square shows its own
// colour, not the stand-in colour a gradient without a row falls back to (white here), also past the
// first page's 1,024 rows.
TEST_F(GradientRampsTest, FiveThousandGradientsInOneFrameEachKeepTheirStops) {
    constexpr int32_t kColumns = 100;
    constexpr int32_t kRows = 50;
    auto colour = [](int32_t i) {
        return Color(static_cast<float>(i % kColumns) / (kColumns - 1), static_cast<float>(i / kColumns) / (kRows - 1),
                     0.5f, 1.0f);
    };
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        const double x = 2.0 * (i % kColumns);
        const double y = 2.0 * (i / kColumns);
        // Four stops: the colour over most of the square, white at its far edge; stop 2 (the stand-in) is white.
        const std::vector<GradientStop> stops{
            {colour(i), 0.0f}, {colour(i), 0.9f}, {Color(1, 1, 1, 1), 0.95f}, {Color(1, 1, 1, 1), 1.0f}};
        scene->CreateEntity(MakeShape(
            Rect(x, y, x + 2, y + 2, CreateLinearGradient(x, y, x + 20, y, stops, GradientSpread::Pad, GradientUnit::Point))));
    }
    const std::vector<RGBA> pixels = DrawSettled(2 * kColumns, 2 * kRows);
    ASSERT_EQ(pixels.size(), size_t{4 * kColumns * kRows});
    int32_t wrong = 0;
    for (int32_t i = 0; i < kColumns * kRows && wrong < 10; ++i) {
        const Color c = colour(i);
        if (!Near(At(pixels, 2 * kColumns, 2 * (i % kColumns) + 1, 2 * (i / kColumns) + 1), c.r, c.g, c.b, 1, 3.0f)) {
            ADD_FAILURE() << "gradient " << i << " is not drawn with its own stops";
            ++wrong;
        }
    }
    EXPECT_GE(GradientRamps::Get().GetPageCount(), 5);
}

// Drawn through the canvas, a gradient of many stops keeps every one of them (more than a shader's
// stop list would hold): 20 bands of alternating colours over 20 pixels.
TEST_F(GradientRampsTest, ShapesDrawTheirRampsBandForBand) {
    std::vector<GradientStop> stops;
    for (int32_t band = 0; band < 20; ++band) {
        const Color colour = band % 2 == 0 ? Color(1, 0, 0, 1) : Color(0, 1, 0, 1);
        stops.push_back({colour, band / 20.0f});
        stops.push_back({colour, (band + 1) / 20.0f});
    }
    RenderContext* context = MakeCanvasContext(20, 2);
    ASSERT_NE(context, nullptr);
    scene->CreateEntity(
        MakeShape(Rect(0, 0, 20, 2, CreateLinearGradient(0, 0, 20, 0, stops, GradientSpread::Pad, GradientUnit::Point))));
    const std::vector<RGBA> pixels = DrawScene(*context);
    for (int32_t x = 0; x < 20; ++x) {
        const bool red = x % 2 == 0;
        EXPECT_TRUE(Near(At(pixels, 20, x, 1), red ? 1.0f : 0.0f, red ? 0.0f : 1.0f, 0, 1, 6.0f)) << "x " << x;
    }
    renderer.DestroyRenderContext(context);
}

}  // namespace
}  // namespace talvo::render::test
