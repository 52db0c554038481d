// Logo watermarks: the moren logo's draw size, the kesto boxes for both logo kinds, the kesto
// watermark's box and hit area at the two window sizes with its link opened by a click, and logos
// whose image cannot be loaded counting as done.

#include "viewer/views/LogoWatermarks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/host/HostInterface.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "foundation/testing/TestJobSystem.h"
#include "image/codecs/ImageWriter.h"
#include "image/data/ImageData.h"
#include "render/canvas/testing/CanvasFixture.h"
#include "render/core/ImageResourceManager.h"

namespace talvo::viewer {
namespace {

TEST(LogoLayoutTest, MorenLogoSizes) {
    struct Case {
        int32_t w, h;
        bool half;
        glm::vec2 size;
    };
    const Case cases[] = {
        {600, 100, false, {250.0f, 250.0f / 6.0f}},  // document logo: fits 250 x 100
        {600, 100, true, {125.0f, 125.0f / 6.0f}},   // edition watermark: half of that
        {300, 150, false, {300.0f, 150.0f}},         // up to 400 x 160 kept as it is
        {300, 170, false, {300.0f * 100.0f / 170.0f, 100.0f}},
        {100, 40, false, {100.0f, 40.0f}},           // never enlarged
    };
    for (const Case& c : cases) {
        const glm::vec2 size = FitMorenLogoSize(c.w, c.h, c.half);
        EXPECT_NEAR(size.x, c.size.x, 1e-3) << c.w << "x" << c.h << (c.half ? " half" : "");
        EXPECT_NEAR(size.y, c.size.y, 1e-3) << c.w << "x" << c.h << (c.half ? " half" : "");
    }
}

TEST(LogoLayoutTest, KestoBoxesForEitherLogoKind) {
    struct Case {
        int32_t w, h;
        glm::vec2 box;
    };
    const Case documentLogos[] = {
        {50, 50, {64.0f, 64.0f}},
        {300, 100, {120.0f, 48.0f}},  // 3.0 is not above 116 / 36: the height decides
        {400, 100, {128.0f, 41.0f}},
    };
    for (const Case& c : documentLogos) {
        const LogoBoxLayout box = LayoutKestoDocumentLogo(c.w, c.h);
        EXPECT_NEAR(box.boxSize.x, c.box.x, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(box.boxSize.y, c.box.y, 1e-4) << c.w << "x" << c.h;
        // The logo fills the box less 6 pixels on every side.
        EXPECT_NEAR(box.logoOffset.x, 6.0f, 1e-4);
        EXPECT_NEAR(box.logoOffset.x * 2 + box.logoSize.x, box.boxSize.x, 1e-4);
    }
    const auto [small, large] = LayoutKestoWatermark(400, 100);
    EXPECT_EQ(small.boxSize, glm::vec2(78.0f, 34.0f));
    EXPECT_EQ(large.boxSize, glm::vec2(104.0f, 46.0f));
    // Wider than the area: the width decides, centred in the area 6 pixels in from the corner.
    EXPECT_NEAR(small.logoSize.x, 78.0f - 6.0f - 7.29f, 1e-4);
    EXPECT_NEAR(small.logoOffset.y, 0.5f * (34.0f - 12.0f) + 6.0f - 0.5f * small.logoSize.y, 1e-4);
}

TEST(LogoLayoutTest, BoxTextureHasRoundedCornersAndAGreyBorder) {
    const std::vector<uint8_t> pixels = BuildLogoBoxPixels(10, 8);
    ASSERT_EQ(pixels.size(), 10u * 8u * 4u);
    auto at = [&](int x, int y) { return std::vector<uint8_t>(&pixels[(y * 10 + x) * 4], &pixels[(y * 10 + x) * 4 + 4]); };
    EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(at(2, 0), (std::vector<uint8_t>{58, 58, 58, 64}));
    EXPECT_EQ(at(7, 0), (std::vector<uint8_t>{58, 58, 58, 64}));        // mirrored left to right
    EXPECT_EQ(at(9, 5), (std::vector<uint8_t>{88, 88, 88, 96}));        // mirrored both ways: row 2, column 0
    EXPECT_EQ(at(4, 0), (std::vector<uint8_t>{235, 235, 235, 255}));    // border
    EXPECT_EQ(at(5, 4), (std::vector<uint8_t>{255, 255, 255, 255}));    // inside
}

struct TestHost final : ILogoHost {
    void SetNeedsRedraw(bool needed) override { redraws += needed ? 1 : 0; }
    Rect2i GetDrawnViewport() const override { return drawn; }
    int redraws = 0;
    Rect2i drawn{0, 0, 1280, 720};
};

struct OpenedUrls final : HostInterface {
    void OpenURL(const std::string& url) override { opened->push_back(url); }
    const char* GetDeviceType() override { return "test"; }
    void SetClipboardData(const std::string&) override {}
    std::string GetClipboardData() override { return {}; }
    bool HasClipboardData() override { return false; }
    std::shared_ptr<std::vector<std::string>> opened;
};

InputEvent Pointer(platform::EventType type, int32_t x, int32_t y, uint8_t buttons = platform::kMouseButtonLeft) {
    InputEvent event;
    event.type = CodeOf(type);
    event.pointer.x = x;
    event.pointer.y = y;
    event.pointer.buttons = buttons;
    return event;
}

// Logos load their images through the job system and upload them with the renderer's frames.
class LogoWatermarksTest : public render::test::CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        jobs.Start();
    }
    void TearDown() override {
        logo.reset();
        jobs.Stop();
        CanvasTest::TearDown();
    }
    // Frames until the logo has settled.
    void Settle() {
        for (int frame = 0; frame < 50 && !logo->IsLoaded(); ++frame) {
            ASSERT_TRUE(jobs.Settle());
            renderer.BeginFrame();
            renderer.EndFrame();
        }
    }
    Path Resources(bool withImages) {
        const Path root(Root::None, folder.File("resources"));
        if (withImages) {
            image::ImageDataPtr pixels = image::ImageDataPtr::Create(200, 100, 3, image::ImageAllocPadding::Exact);
            for (int32_t y = 0; y < 100; ++y) std::fill_n(pixels->Row(y), 200 * 4, uint8_t{200});
            std::filesystem::create_directories(folder.File("resources/images"));
            EXPECT_TRUE(image::WriteImage(*pixels, Path(Root::None, folder.File("resources/images/kesto_talvo_watermark.png")),
                                          image::ImageFileFormat::PNG, 0));
        }
        return root;
    }

    // Draws the logo alone into a window-sized context and reads it back.
    std::vector<render::test::RGBA> DrawLogo(const Rect2i& window, const Rect2i& drawn) {
        render::RenderContext* context = MakeCanvasContext(window.width, window.height, false);
        EXPECT_NE(context, nullptr);
        if (context == nullptr) return {};
        renderer.BeginFrame();
        context->Clear();
        logo->Render(*context, window, drawn);
        renderer.EndFrame();
        std::vector<render::test::RGBA> pixels = Read(*context);
        renderer.DestroyRenderContext(context);
        return pixels;
    }

    talvo::test::TempFolder folder;
    talvo::testing::TestJobSystem jobs;
    TestHost host;
    std::unique_ptr<ILogoView> logo;
};

TEST_F(LogoWatermarksTest, KestoWatermarkBoxAtBothWindowSizesAndItsLinkOpensOnAClick) {
    auto opened = std::make_shared<std::vector<std::string>>();
    RegisterService<HostInterface>([opened] {
        auto host = std::make_shared<OpenedUrls>();
        host->opened = opened;
        return host;
    });
    auto* kesto = new KestoLogoWatermark(render::GetImageResourceManager(), Resources(true), "https://talvo.example/", host);
    logo.reset(kesto);
    Settle();
    ASSERT_TRUE(logo->IsLoaded());
    EXPECT_GT(host.redraws, 0);

    struct Case {
        Rect2i drawn;
        glm::vec2 box;  // (0, 0): nothing drawn
    };
    const Case cases[] = {
        {{0, 0, 1280, 720}, {104, 46}},
        {{0, 0, 1279, 720}, {78, 34}},
        {{100, 50, 141, 400}, {0, 0}},  // 78 + 64 pixels do not fit
    };
    for (const Case& c : cases) {
        const TBounds2D<float> hit = kesto->GetHitRect(c.drawn);
        if (c.box.x == 0) {
            EXPECT_GT(hit.min.x, hit.max.x) << c.drawn.width;
            continue;
        }
        EXPECT_EQ(kesto->GetBox(c.drawn).boxSize, c.box);
        // 32 pixels from the drawn viewport's left and bottom edges, corners inclusive.
        EXPECT_EQ(hit, TBounds2D<float>(glm::vec2(c.drawn.x + 32, c.drawn.y + c.drawn.height - 32 - c.box.y),
                                        glm::vec2(c.drawn.x + 32 + c.box.x - 1, c.drawn.y + c.drawn.height - 33)))
            << c.drawn.width;
    }

    // Drawn where the hit area is: the box's corner pixels are transparent, its inside is not.
    const std::vector<render::test::RGBA> pixels = DrawLogo(Rect2i(0, 0, 1280, 720), Rect2i(0, 0, 1280, 720));
    ASSERT_EQ(pixels.size(), 1280u * 720u);
    auto alphaAt = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 1280 + x].a; };
    EXPECT_GT(alphaAt(40, 650), 150);       // inside the box, 0.8 of opaque white
    EXPECT_GT(alphaAt(135, 687 - 4), 150);  // near its bottom-right corner
    EXPECT_EQ(alphaAt(31, 650), 0);         // left of it
    EXPECT_EQ(alphaAt(40, 688), 0);         // below it
    EXPECT_EQ(alphaAt(136, 650), 0);        // right of it

    // A press and release on the box (at 1280 x 720: 32..135, 642..687) open the link once.
    EXPECT_FALSE(logo->HandleEvent(Pointer(platform::EventType::MouseMove, 40, 650, 0)));
    EXPECT_TRUE(logo->IsHovered());
    EXPECT_TRUE(logo->HandleEvent(Pointer(platform::EventType::MouseDown, 40, 650)));
    EXPECT_TRUE(logo->HandleEvent(Pointer(platform::EventType::MouseUp, 135, 687)));
    EXPECT_EQ(*opened, std::vector<std::string>{"https://talvo.example/"});
    // Pressed inside, released outside: no click.
    EXPECT_TRUE(logo->HandleEvent(Pointer(platform::EventType::MouseDown, 40, 650)));
    EXPECT_TRUE(logo->HandleEvent(Pointer(platform::EventType::MouseUp, 136, 650)));
    EXPECT_EQ(opened->size(), 1u);
    RegisterService<HostInterface>([] { return std::shared_ptr<HostInterface>(); });
}

TEST_F(LogoWatermarksTest, ALogoWhoseImageFailsIsDone) {
    const Path resources = Resources(false);
    for (bool kesto : {false, true}) {
        log::LogCapture capture;
        if (kesto) {
            logo = std::make_unique<KestoLogoWatermark>(render::GetImageResourceManager(), resources, "", host);
        } else {
            logo = std::make_unique<MorenLogoWatermark>(render::GetImageResourceManager(), resources, host);
        }
        Settle();
        // Loaded means loading has ended: the presentation's loading status may go on.
        EXPECT_TRUE(logo->IsLoaded()) << kesto;
        const std::string expected = kesto ? "KestoLogoWatermark::LoadWatermark: failed to load watermark: " : "LogoWatermark::LoadImage: failed to load ";
        EXPECT_TRUE(capture.Contains(log::LogLevel::Error, expected)) << kesto;
        // Nothing to draw and nothing to click.
        EXPECT_FALSE(logo->HandleEvent(Pointer(platform::EventType::MouseDown, 40, 650)));
        logo.reset();
    }
}

}  // namespace
}  // namespace talvo::viewer
