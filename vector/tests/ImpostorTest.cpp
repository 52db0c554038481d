// Bitmap substitutes of vector graphics: their sizes, the one-a-frame impostor queue and the
// SWF-to-PNG converter, over a fake render side that paints a known picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "foundation/testing/TestJobSystem.h"
#include "image/codecs/ImageRegistry.h"
#include "vector/impostor/ImpostorGenerator.h"
#include "vector/impostor/ImpostorGeometry.h"
#include "vector/impostor/ImpostorRequests.h"
#include "vector/impostor/SwfPictureQueue.h"

namespace talvo::xvg {
namespace {

constexpr uint32_t kTopColour = 0xFF0000FFu;     // as read from memory: bytes R G B A = FF 00 00 FF
constexpr uint32_t kBottomColour = 0xFFFF0000u;  // bytes 00 00 FF FF

TBounds2D<float> Box(float w, float h) { return TBounds2D<float>(glm::vec2(0.0f), glm::vec2(w, h)); }

TEST(ImpostorGeometryTest, Sizes) {
    struct Case {
        float w, h;
        glm::ivec2 pixels;
        glm::vec2 size;
    };
    // The longer side gets 256 pixels and the shorter is rounded up: 256 * 100 / 300 = 85.33 gives
    // 86. The world size then widens to match the pixels: 86 * 300 / 256 = 100.78125. A 1000 x 1
    // box keeps one row, and a zero-width box gets 256 x 256.
    for (const Case& c : {Case{400, 100, {256, 64}, {400, 100}}, Case{100, 300, {86, 256}, {100.78125f, 300}},
                          Case{1000, 1, {256, 1}, {1000, 3.90625f}}, Case{50, 50, {256, 256}, {50, 50}},
                          Case{0, 10, {256, 256}, {0, 10}}}) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        const ImpostorGeometry g = ComputeImpostorGeometry(Box(c.w, c.h));
        EXPECT_EQ(g.pixelSize, c.pixels);
        EXPECT_NEAR(g.size.x, c.size.x, 1e-3f);
        EXPECT_NEAR(g.size.y, c.size.y, 1e-3f);
    }
    // Height follows the box's aspect and is truncated, so 200 * 100 / 300 = 66.67 gives 66; a box
    // with zero height gives 0.
    EXPECT_EQ(PictureHeightForWidth(600, Box(300, 100)), 200);
    EXPECT_EQ(PictureHeightForWidth(200, Box(300, 100)), 66);
    EXPECT_EQ(PictureHeightForWidth(200, Box(300, 0)), 0);
    EXPECT_EQ(PictureHeightForWidth(200, Box(0, 0)), 0);
    // A target at least as large on both sides is kept; one too small on either side becomes
    // exactly the requested size, here 100 x 300, not 600 x 300.
    EXPECT_EQ(TargetSizeFor(std::nullopt, 600, 200), glm::ivec2(600, 200));
    EXPECT_EQ(TargetSizeFor(glm::ivec2(600, 200), 200, 66), glm::ivec2(600, 200)) << "large enough: kept";
    EXPECT_EQ(TargetSizeFor(glm::ivec2(600, 200), 100, 300), glm::ivec2(100, 300));
    // The rect is centred on the first point, with the second as its full size: 10 ± 2 and 20 ± 1.
    const TBounds2D<float> view = ImpostorViewRect({10.0f, 20.0f}, {4.0f, 2.0f});
    EXPECT_EQ(view.min, glm::vec2(8.0f, 19.0f));
    EXPECT_EQ(view.max, glm::vec2(12.0f, 21.0f));
}

// Paints the top half in the top colour and the bottom half in the bottom colour, handing the rows
// bottom-up as a GL read-back does; or answers what it is told to.
struct Painter {
    RenderOutcome outcome = RenderOutcome::Rendered;
    // Counts every call, painted or not, so a test can check that a failing request is tried only
    // once.
    int renders = 0;

    RenderOutcome Paint(image::ImageData& pixels, RowOrder& order) {
        ++renders;
        if (outcome != RenderOutcome::Rendered) return outcome;
        for (int32_t y = 0; y < pixels.height; ++y) {
            // With rows bottom-up, row 0 is the picture's bottom; in a 4 x 2 picture row 1 is the
            // top, and in a 200 x 66 picture rows 33 to 65 are.
            const bool top = y >= pixels.height / 2;  // bottom-up: the last rows are the top
            for (int32_t x = 0; x < pixels.width; ++x) *pixels.PixelAt(x, y) = top ? kTopColour : kBottomColour;
        }
        order = RowOrder::BottomUp;
        return RenderOutcome::Rendered;
    }
};

struct FakeEntity {
    std::string name;
};

// Records each entity before the painter answers, so drawn also lists attempts that failed or were
// not ready; released counts how often the target is let go.
struct FakeImpostorRenderer final : IImpostorRenderer<FakeEntity>, Painter {
    RenderOutcome Render(FakeEntity& entity, const TBounds2D<float>&, image::ImageData& pixels, RowOrder& order) override {
        drawn.push_back(entity.name);
        return Paint(pixels, order);
    }
    void ReleaseTarget() override { ++released; }
    std::vector<std::string> drawn;
    int released = 0;
};

class ImpostorQueueTest : public ::testing::Test {
protected:
    void SetUp() override { jobs_.Start(); }
    void TearDown() override { jobs_.Stop(); }
    Path File(const std::string& name) const { return Path(Root::None, folder_.File(name)); }

    // Each request views a 40 x 10 rect at the origin at {4, 2}, which gives the 4-wide picture
    // checked after writing; the callback records the file and whether it was written.
    int32_t Add(FakeEntity& e, const std::string& file) {
        return generator_.AddRequest({&e, ImpostorViewRect({0, 0}, {40, 10}), {4, 2}, File(file),
                                      [this, file](bool written) { done_.push_back(file + (written ? " written" : " failed")); }});
    }

    talvo::test::TempFolder folder_;
    talvo::testing::TestJobSystem jobs_;
    ImpostorGenerator<FakeEntity> generator_;
    FakeImpostorRenderer renderer_;
    std::vector<std::string> done_;
};

TEST_F(ImpostorQueueTest, OneRenderAFrameWrittenTheRightWayUp) {
    FakeEntity a{"a"}, b{"b"}, c{"c"};
    const int32_t ia = Add(a, "a.png");
    const int32_t ib = Add(b, "b.png");
    Add(c, "c.png");
    EXPECT_NE(ia, 0);

    // The first request's content is not ready: it blocks the queue until another is hurried.
    renderer_.outcome = RenderOutcome::NotReady;
    // A NotReady answer leaves a at the front, so the next ProcessQueue draws it again.
    generator_.ProcessQueue(renderer_);
    generator_.ProcessQueue(renderer_);
    EXPECT_EQ(renderer_.drawn, (std::vector<std::string>{"a", "a"}));
    // Prioritize moves b ahead of the blocked a, so the next render is b's. Its write runs as a
    // job whose callback arrives only after Settle.
    generator_.Prioritize(ib);
    renderer_.outcome = RenderOutcome::Rendered;
    generator_.ProcessQueue(renderer_);
    EXPECT_EQ(renderer_.drawn.back(), "b");
    EXPECT_FALSE(generator_.IsQueued(ib));
    ASSERT_TRUE(jobs_.Settle());
    EXPECT_EQ(done_, std::vector<std::string>{"b.png written"});

    image::ImageDataPtr written = image::LoadImage(File("b.png"), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->width, 4);
    EXPECT_EQ(*written->PixelAt(0, 0), kTopColour) << "the picture's top row comes first in the file";
    // Pixel (3, 1) lies in the last row of the 4 x 2 file and holds the bottom colour, so the rows
    // were flipped before writing.
    EXPECT_EQ(*written->PixelAt(3, 1), kBottomColour);

    // These two frames render a, then c; once the queue is empty the target has been released
    // once.
    generator_.ProcessQueue(renderer_);
    generator_.ProcessQueue(renderer_);
    EXPECT_EQ(renderer_.released, 1) << "the target goes once the queue is empty";
    ASSERT_TRUE(jobs_.Settle());
    EXPECT_EQ(done_, (std::vector<std::string>{"b.png written", "a.png written", "c.png written"}));
}

TEST_F(ImpostorQueueTest, FailuresAndCancellations) {
    FakeEntity a{"a"}, b{"b"}, c{"c"};
    FakeEntity d{"d"};
    // A plain file named "file" makes any path under it unwritable, so b renders but its write
    // fails.
    folder_.WriteFile("file", "not a folder");
    const int32_t ia = Add(a, "a.png");
    Add(b, "file/b.png");  // cannot be written
    const int32_t ic = Add(c, "c.png");
    const int32_t id = Add(d, "d.png");

    // Without a target the first request fails at once, said once, and the queue moves on.
    log::LogCapture log;
    // NoTarget fails a at once: its callback runs before any job settles, and the request is no
    // longer pending.
    renderer_.outcome = RenderOutcome::NoTarget;
    generator_.ProcessQueue(renderer_);
    EXPECT_EQ(done_, std::vector<std::string>{"a.png failed"});
    EXPECT_FALSE(generator_.IsPending(ia));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"ImpostorGenerator: couldn't create render target for '" +
                                                        File("a.png").GetString() + "'"});
    renderer_.outcome = RenderOutcome::Rendered;
    generator_.ProcessQueue(renderer_);
    ASSERT_TRUE(jobs_.Settle());
    EXPECT_EQ(done_, (std::vector<std::string>{"a.png failed", "file/b.png failed"}));

    // Cancelled while queued and while written: never called back.
    generator_.CancelRequest(ic);
    generator_.ProcessQueue(renderer_);
    generator_.CancelRequest(id);
    EXPECT_FALSE(generator_.IsPending(id));
    ASSERT_TRUE(jobs_.Settle());
    EXPECT_EQ(done_, (std::vector<std::string>{"a.png failed", "file/b.png failed"}));
    EXPECT_EQ(renderer_.drawn, (std::vector<std::string>{"a", "b", "d"}));
}

// Models by name, with bounds and a loaded flag.
struct FakeModel {
    std::string name;
    TBounds2D<float> bounds;
    bool loaded = true;
};

// Logs places, removes and renders, with each render's pixel size, in one list so their relative
// order can be checked.
struct FakePictureRenderer final : ISwfPictureRenderer<FakeModel>, Painter {
    void Place(FakeModel& m) override { events.push_back("place " + m.name); }
    void Remove(FakeModel& m) override { events.push_back("remove " + m.name); }
    bool IsLoaded(FakeModel& m) override { return m.loaded; }
    TBounds2D<float> GetBounds(FakeModel& m) override { return m.bounds; }
    RenderOutcome Render(FakeModel& m, image::ImageData& pixels, RowOrder& order) override {
        events.push_back("render " + m.name + " " + std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
        return Paint(pixels, order);
    }
    std::vector<std::string> events;
};

class SwfPictureQueueTest : public ::testing::Test {
protected:
    void SetUp() override { jobs_.Start(); }
    void TearDown() override { jobs_.Stop(); }
    Path File(const std::string& name) const { return Path(Root::None, folder_.File(name)); }
    void Request(FakeModel& m, int32_t width, const std::string& file) {
        queue_.AddRequest(m, width, File(file), [this](FakeModel& model, const TBounds2D<float>& b, bool written) {
            calls_.push_back(model.name + (written ? " written " : " failed ") + std::to_string(int(b.GetWidth())));
        });
    }

    talvo::test::TempFolder folder_;
    talvo::testing::TestJobSystem jobs_;
    FakePictureRenderer renderer_;
    // Declared after renderer_, so the renderer it is built on already exists.
    SwfPictureQueue<FakeModel> queue_{renderer_};
    std::vector<std::string> calls_;
};

TEST_F(SwfPictureQueueTest, ModelsRenderInTurnAtTheRequestedWidth) {
    // slow is 10 x 10 and not loaded; wide is 300 x 100, so width 600 gives 600 x 200 and width
    // 200 gives 200 x 66.
    FakeModel wide{"wide", Box(300, 100)}, slow{"slow", Box(10, 10), false};
    Request(slow, 64, "slow.png");
    Request(wide, 600, "wide.png");
    Request(wide, 200, "wide-small.png");
    queue_.Frame();  // takes the first request
    for (int i = 0; i < 3; ++i) queue_.Frame();
    EXPECT_TRUE(queue_.HasCurrent()) << "a model still loading stays current";
    EXPECT_EQ(queue_.PendingCount(), 2u);

    // Both pending requests are wide's, so their order is unchanged; slow, now loaded, renders
    // first.
    queue_.Prioritize(wide);  // a pending request goes first, the current one stays
    slow.loaded = true;
    queue_.Frame();
    queue_.Frame();
    queue_.Frame();
    queue_.Frame();
    queue_.Frame();
    ASSERT_TRUE(jobs_.Settle());
    // Every request's model is placed before the first render; the square slow model at width 64
    // renders at 64 x 64.
    EXPECT_EQ(renderer_.events, (std::vector<std::string>{"place slow", "place wide", "place wide", "render slow 64x64",
                                                           "render wide 600x200", "render wide 200x66"}));
    // The callbacks report the model's bounds width, 10 and 300, not the picture width.
    EXPECT_EQ(calls_, (std::vector<std::string>{"slow written 10", "wide written 300", "wide written 300"}));
    image::ImageDataPtr png = image::LoadImage(File("wide-small.png"), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->height, 66);
    EXPECT_EQ(*png->PixelAt(0, 0), kTopColour);
}

TEST_F(SwfPictureQueueTest, AFailedWriteIsReportedAsFailed) {
    // flat has zero height, so no picture can be made for it; it fails without a write and is
    // called back first.
    FakeModel model{"m", Box(20, 10)}, flat{"flat", Box(20, 0)};
    folder_.WriteFile("file", "not a folder");
    Request(model, 20, "file/m.png");
    Request(flat, 20, "flat.png");
    log::LogCapture log;
    for (int i = 0; i < 4; ++i) queue_.Frame();
    ASSERT_TRUE(jobs_.Settle());
    EXPECT_EQ(calls_, (std::vector<std::string>{"flat failed 20", "m failed 20"}));  // the write ends last
    EXPECT_TRUE(log.Contains(log::LogLevel::Error, "SWFToPNGConverter::Frame: no 20x0 picture can be made for "));
}

TEST_F(SwfPictureQueueTest, ARequestWithoutATargetFailsOnceAndTheNextGoesOn) {
    FakeModel a{"a", Box(20, 10)}, b{"b", Box(20, 10)};
    Request(a, 20, "a.png");
    Request(b, 20, "b.png");
    log::LogCapture log;
    // Every render answers NoTarget, so each request fails after a single render.
    renderer_.outcome = RenderOutcome::NoTarget;
    for (int i = 0; i < 4; ++i) queue_.Frame();
    ASSERT_TRUE(jobs_.Settle());
    EXPECT_EQ(calls_, (std::vector<std::string>{"a failed 20", "b failed 20"}));
    EXPECT_EQ(renderer_.renders, 2) << "each request tried once, not every frame";
    EXPECT_FALSE(queue_.HasCurrent());
    EXPECT_TRUE(log.Contains(log::LogLevel::Error, "SWFToPNGConverter::Frame: couldn't create render target for "));
}

TEST_F(SwfPictureQueueTest, CancelledRequestsAreNeverCalledBack) {
    FakeModel a{"a", Box(10, 10), false}, b{"b", Box(10, 10)};
    Request(a, 8, "a.png");
    Request(b, 8, "b.png");
    // Cancelling a pending request removes its model at once, as "remove b" right after "place b"
    // shows.
    queue_.CancelRequest(b);  // pending: gone at once
    queue_.Frame();
    // a is current but unloaded; once cancelled, the next frame removes it without rendering, even
    // though it has just loaded.
    queue_.CancelRequest(a);  // current: let go by the next step, unrendered
    a.loaded = true;
    queue_.Frame();
    queue_.Frame();
    ASSERT_TRUE(jobs_.Settle());
    EXPECT_FALSE(queue_.HasCurrent());
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(renderer_.events, (std::vector<std::string>{"place a", "place b", "remove b", "remove a"}));
}

}  // namespace
}  // namespace talvo::xvg

namespace talvo::xvg {
namespace {

// One model's impostor over the generator: who renders it, and when it is withdrawn.
class ImpostorRequestsTest : public ImpostorQueueTest {
protected:
    // The hooks read the state from state_, load by counting and marking the image Loading, leave
    // the third hook null, and give every entity a fixed 100 x 50 size.
    ImpostorRequests<FakeEntity>::Hooks Hooks() {
        return {[this] { return state_; }, [this] { ++loads_; state_ = ImpostorImageState::Loading; }, nullptr,
                [](FakeEntity&) { return glm::vec2(100.0f, 50.0f); }};
    }
    ImpostorImageState state_ = ImpostorImageState::NotLoaded;
    int loads_ = 0;
};

TEST_F(ImpostorRequestsTest, TheFirstAskerRendersAndHandsOnWhenItGoes) {
    FakeEntity first{"first"}, second{"second"};
    // A 400 x 100 box gives the 256 x 64 pixels of the Sizes case; with false, nothing is loaded
    // at construction.
    ImpostorRequests<FakeEntity> impostor(generator_, Box(400, 100), File("impostor.png"), Hooks(), false);
    EXPECT_EQ(impostor.GetGeometry().pixelSize, glm::ivec2(256, 64));
    impostor.RequestImage(first);
    // A second asker shares the first asker's request, and the first stays the requester.
    impostor.RequestImage(second);
    const int32_t id = impostor.GetRequestId();
    ASSERT_NE(id, 0);
    EXPECT_EQ(impostor.GetRequester(), &first);

    // Removing the requester hands the request to the next asker, and that asker is the one
    // rendered.
    impostor.RemoveRequester(first);
    EXPECT_EQ(impostor.GetRequester(), &second);
    generator_.ProcessQueue(renderer_);
    EXPECT_EQ(renderer_.drawn, std::vector<std::string>{"second"});
    ASSERT_TRUE(jobs_.Settle());
    EXPECT_EQ(loads_, 1) << "the written file is loaded";
    EXPECT_EQ(impostor.GetRequestId(), 0);

    // Both gone before the render: withdrawn.
    state_ = ImpostorImageState::NotLoaded;
    impostor.RequestImage(first);
    impostor.RequestImage(second);
    const int32_t again = impostor.GetRequestId();
    // Removing every asker before the render withdraws the request and leaves no requester.
    impostor.RemoveRequester(second);
    impostor.RemoveRequester(first);
    EXPECT_FALSE(generator_.IsPending(again));
    EXPECT_EQ(impostor.GetRequester(), nullptr);
}

TEST_F(ImpostorRequestsTest, AnExistingFileIsLoadedAndNeverRendered) {
    FakeEntity entity{"e"};
    // With true, the file is loaded at construction, so loads_ is already 1 and asking while
    // Loading adds no request.
    ImpostorRequests<FakeEntity> impostor(generator_, Box(100, 300), File("impostor.png"), Hooks(), true);
    EXPECT_EQ(loads_, 1);
    impostor.RequestImage(entity);
    EXPECT_EQ(impostor.GetRequestId(), 0);
    state_ = ImpostorImageState::Failed;
    impostor.RequestImage(entity);
    EXPECT_EQ(impostor.GetRequestId(), 0) << "a failed impostor is never rendered again";
    generator_.ProcessQueue(renderer_);
    EXPECT_TRUE(renderer_.drawn.empty());
}

}  // namespace
}  // namespace talvo::xvg
