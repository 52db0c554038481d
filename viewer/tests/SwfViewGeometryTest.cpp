// Where a SWF object's content stands: its offset under each option, the model rectangle it
// shows, its bounds once loaded and the link under a point.
#include "viewer/views/SwfViewGeometry.h"

#include <gtest/gtest.h>

namespace talvo::viewer {
namespace {

TBounds2D<float> Rect(float x0, float y0, float x1, float y1) { return TBounds2D<float>(glm::vec2(x0, y0), glm::vec2(x1, y1)); }

TEST(SwfViewGeometryTest, ContentOffset) {
    const TBounds2D<float> model = Rect(10, 20, 110, 70);
    const SwfObjectFrame object{{200.0, 100.0}, {0.5, 2.0}, std::nullopt};
    struct Case {
        const char* name;
        SwfPlacementOptions options;
        glm::vec2 offset;
    };
    for (const Case& c : {
             // The model's min corner plus half the scaled document size.
             Case{"plain", {}, {10 + 50, 20 + 100}},
             Case{"origin", {std::pair{1.0, 2.0}, false, false}, {1 + 50, 2 + 100}},
             // Centred on its own bounds, scaled.
             Case{"compatible", {std::pair{1.0, 2.0}, true, false}, {10 + 25, 20 + 50}},
         }) {
        SCOPED_TRACE(c.name);
        const glm::vec2 offset = SwfContentOffset(model, object, c.options);
        EXPECT_FLOAT_EQ(offset.x, c.offset.x);
        EXPECT_FLOAT_EQ(offset.y, c.offset.y);
    }
    // Snapped towards zero onto the twip grid.
    const SwfObjectFrame unit{{0.0, 0.0}, {1.0, 1.0}, std::nullopt};
    const glm::vec2 snapped = SwfContentOffset(Rect(12.73f, -3.27f, 20, 0), unit, {std::nullopt, false, true});
    EXPECT_FLOAT_EQ(snapped.x, 12.7f);
    EXPECT_FLOAT_EQ(snapped.y, -3.25f);
    EXPECT_EQ(SwfContentOffset(TBounds2D<float>(), object, {}), glm::vec2(0.0f));
}

TEST(SwfViewGeometryTest, SourceRectAndLoadedBounds) {
    EXPECT_EQ(SwfSourceRect(std::pair{5.0, 6.0}, Rect(-10, -5, 10, 5)).max, glm::vec2(25.0f, 16.0f));
    EXPECT_EQ(SwfSourceRect(std::pair{5.0, 6.0}, Rect(0, 0, 0.5f, 1)).max, glm::vec2(1.0f)) << "area below 1";
    EXPECT_EQ(SwfSourceRect(std::nullopt, Rect(0, 0, 50, 50)).max, glm::vec2(1.0f));

    // A masked object shows its mask centred on its origin, whatever its content.
    const SwfObjectFrame masked{{200.0, 100.0}, {1.0, 1.0}, Rect(10, 10, 30, 50)};
    SwfLoadedPlacement p = SwfPlacementAfterLoad(Rect(0, 0, 500, 500), Rect(0, 0, 500, 500), masked, {});
    EXPECT_EQ(p.contentOffset, glm::vec2(20.0f, 30.0f));
    EXPECT_EQ(p.bounds.min, glm::vec2(-10.0f, -20.0f));
    EXPECT_EQ(p.bounds.max, glm::vec2(10.0f, 20.0f));
    // Otherwise the content's bounds, moved by the offset.
    const SwfObjectFrame plain{{100.0, 50.0}, {1.0, 1.0}, std::nullopt};
    p = SwfPlacementAfterLoad(Rect(0, 0, 100, 50), Rect(0, 0, 100, 50), plain, {});
    EXPECT_EQ(p.bounds.min, glm::vec2(-50.0f, -25.0f));
}

TEST(SwfViewGeometryTest, LinkUnderAPoint) {
    Affine2D scaled(glm::dmat2(2.0, 0.0, 0.0, 2.0), glm::dvec2(100.0, 0.0));
    const std::vector<SwfLinkArea> areas{
        {"https://first.example", {{Affine2D(), Rect(0, 0, 10, 10)}, {scaled, Rect(0, 0, 10, 10)}}},
        {"https://second.example", {{Affine2D(), Rect(5, 5, 20, 20)}}},
        {"https://flat.example", {{Affine2D(glm::dmat2(0.0)), Rect(-1e6f, -1e6f, 1e6f, 1e6f)}}},
    };
    EXPECT_EQ(FindSwfLinkAt(areas, {10.0, 10.0}), "https://first.example") << "edges count; the earlier area wins";
    EXPECT_EQ(FindSwfLinkAt(areas, {119.0, 19.0}), "https://first.example") << "through the entity's own transform";
    EXPECT_EQ(FindSwfLinkAt(areas, {15.0, 15.0}), "https://second.example");
    EXPECT_EQ(FindSwfLinkAt(areas, {50.0, 50.0}), "");
    EXPECT_EQ(FindSwfLinkAt({}, {0.0, 0.0}), "");
}

}  // namespace
}  // namespace talvo::viewer
