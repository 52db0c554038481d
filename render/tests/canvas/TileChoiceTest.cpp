// The choice of a tiled image's level and tile requests: a table of pyramids, zooms and loaded
// levels, with what is drawn, what is asked for and what shows meanwhile.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "render/canvas/TileChoice.h"

namespace talvo::render::test {
namespace {

// A pyramid of a 4000 x 3000 image halved five times (level 5 is 125 x 94), with the levels whose
// tiles over the visible part are loaded.
class FakeTileLevels final : public TileLevels {
public:
    // The loaded set decides which levels report their tiles as loaded. Any level not in the set
    // reports false, including one beyond levelCount.
    explicit FakeTileLevels(std::set<int32_t> loaded, int32_t levelCount = 6)
        : loaded_(std::move(loaded)), levelCount_(levelCount) {}

    int32_t GetLevelCount() const override { return levelCount_; }
    Size2i GetLevelSize(int32_t level) const override {
        // Level sizes are the image size divided by 2^level, rounded up. For level 5 the scale is
        // 32: (4000 + 31) / 32 = 125 and (3000 + 31) / 32 = 94. For level 2 it is 1000 x 750.
        const int32_t scale = 1 << level;
        return Size2i((4000 + scale - 1) / scale, (3000 + scale - 1) / scale);
    }
    bool AreTilesLoaded(int32_t level) const override { return loaded_.count(level) != 0; }

private:
    std::set<int32_t> loaded_;
    int32_t levelCount_;
};

// Starts from empty bounds and extends them by the two corners, so the corners may be given in
// either order.
TBounds2D<float> Rect(float x0, float y0, float x1, float y1) {
    TBounds2D<float> r;
    r.Extend(glm::vec2(x0, y0));
    r.Extend(glm::vec2(x1, y1));
    return r;
}

TEST(TileChoiceTest, LevelRequestAndFallbackFollowTheZoomAndWhatIsLoaded) {
    // The visible part of the image, shared by most cases.
    const TBounds2D<float> visible = Rect(100.0f, 200.0f, 1100.0f, 900.0f);
    struct Case {
        std::string name;
        bool staticLevelsLoaded = true;
        bool failed = false;
        // Level 2, at 1000 x 750, is the smallest level that covers 900 x 700. Level 3, at 500 x
        // 375, is too small.
        glm::vec2 screen{900.0f, 700.0f};  // wants level 2 (1000 x 750)
        std::set<int32_t> loaded;
        int32_t levelCount = 6;
        TBounds2D<float> visibleRect;
        TileShow show = TileShow::Level;
        int32_t wanted = -1;
        int32_t drawn = -1;
        int32_t requested = -1;  // -1: nothing asked for
        bool contentPending = false;
        bool belowDesiredQuality = false;
    };
    // The table expects this. When the wanted level is missing, the nearest finer loaded level is
    // drawn and the wanted level is requested. Failing that, the nearest coarser loaded level is
    // drawn and the level one step finer than it is requested: 5 gives 4, 3 gives 2, and 1 gives
    // 0. With nothing loaded, the wanted level is drawn and nothing is requested. For the 500 x
    // 400 screen, level 3 (500 x 375) falls 25 short in height, so level 2 is wanted.
    const Case cases[] = {
        {.name = "wanted level loaded", .loaded = {2, 5}, .visibleRect = visible, .wanted = 2, .drawn = 2},
        {.name = "finer level stands in, the wanted one is asked for",
         .loaded = {0, 5}, .visibleRect = visible, .wanted = 2, .drawn = 0, .requested = 2,
         .belowDesiredQuality = true},
        {.name = "the nearest finer level goes first",
         .loaded = {0, 1, 5}, .visibleRect = visible, .wanted = 2, .drawn = 1, .requested = 2,
         .belowDesiredQuality = true},
        {.name = "only the smallest level: the next step towards the wanted one",
         .loaded = {5}, .visibleRect = visible, .wanted = 2, .drawn = 5, .requested = 4, .belowDesiredQuality = true},
        {.name = "the nearest coarser level",
         .loaded = {3, 4, 5}, .visibleRect = visible, .wanted = 2, .drawn = 3, .requested = 2,
         .belowDesiredQuality = true},
        {.name = "nothing loaded: the wanted level as it is, nothing asked for",
         .loaded = {}, .visibleRect = visible, .wanted = 2, .drawn = 2},
        {.name = "a level must cover the screen in both directions",
         .screen = {500.0f, 400.0f}, .loaded = {2, 3}, .visibleRect = visible, .wanted = 2, .drawn = 2},
        {.name = "larger on screen than the image: level 0",
         .screen = {5000.0f, 100.0f}, .loaded = {1, 5}, .visibleRect = visible, .wanted = 0, .drawn = 1, .requested = 0,
         .belowDesiredQuality = true},
        {.name = "tiny on screen: the smallest level",
         .screen = {10.0f, 10.0f}, .loaded = {5}, .visibleRect = visible, .wanted = 5, .drawn = 5},
        {.name = "one level", .screen = {10.0f, 10.0f}, .loaded = {0}, .levelCount = 1, .visibleRect = visible,
         .wanted = 0, .drawn = 0},
        {.name = "small levels still loading",
         .staticLevelsLoaded = false, .loaded = {}, .visibleRect = visible, .show = TileShow::Placeholder,
         .contentPending = true},
        {.name = "small levels failed",
         .staticLevelsLoaded = false, .failed = true, .loaded = {}, .visibleRect = visible,
         .show = TileShow::Placeholder},
        {.name = "nothing visible", .loaded = {5}, .visibleRect = TBounds2D<float>(), .show = TileShow::Nothing},
        {.name = "no levels", .loaded = {}, .levelCount = 0, .visibleRect = visible, .show = TileShow::Nothing},
    };
    // Each case builds its own levels and view. SCOPED_TRACE names the case in any failure
    // message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeTileLevels levels(c.loaded, c.levelCount);
        const TileView view{.staticLevelsLoaded = c.staticLevelsLoaded,
                            .failed = c.failed,
                            .imageSize = Size2i(4000, 3000),
                            .screenSize = c.screen,
                            .visibleRect = c.visibleRect,
                            .repeat = true};
        const TileChoice choice = ChooseTiles(levels, view);
        EXPECT_EQ(choice.show, c.show);
        EXPECT_EQ(choice.contentPending, c.contentPending);
        EXPECT_EQ(choice.belowDesiredQuality, c.belowDesiredQuality);
        // A show other than Level must carry no request and must count as complete.
        if (c.show != TileShow::Level) {
            EXPECT_FALSE(choice.request.has_value());
            EXPECT_TRUE(choice.IsComplete());
            continue;
        }
        EXPECT_EQ(choice.wantedLevel, c.wanted);
        EXPECT_EQ(choice.drawLevel, c.drawn);
        // The choice is complete exactly when the wanted level is among the loaded ones.
        EXPECT_EQ(choice.IsComplete(), c.loaded.count(c.wanted) != 0);
        if (c.requested < 0) {
            EXPECT_FALSE(choice.request.has_value());
        } else {
            ASSERT_TRUE(choice.request.has_value());
            // The request covers what is visible, repeated as the draw repeats.
            EXPECT_EQ(*choice.request, (TileRequest{.level = c.requested, .rect = c.visibleRect, .repeat = true}));
        }
    }
}

// An image of zero width shows nothing and asks for nothing, even with every level loaded.
TEST(TileChoiceTest, AnImageOfNoSizeShowsNothing) {
    const FakeTileLevels levels({0, 1, 2, 3, 4, 5});
    const TileView view{.staticLevelsLoaded = true,
                        .imageSize = Size2i(0, 3000),
                        .screenSize = glm::vec2(0.0f),
                        .visibleRect = Rect(0.0f, 0.0f, 10.0f, 10.0f)};
    const TileChoice choice = ChooseTiles(levels, view);
    EXPECT_EQ(choice.show, TileShow::Nothing);
    EXPECT_FALSE(choice.request.has_value());
}

}  // namespace
}  // namespace talvo::render::test
