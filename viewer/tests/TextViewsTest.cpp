// Text and rich-text views without a device: where the glyphs and the background go in both
// presentation types, the link areas of a wrapped link, which link a point finds, and which links
// may be opened at all.

#include "viewer/views/TextViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/canvas/testing/CanvasFixture.h"
#include "render/core/Renderer.h"
#include "render/text/GlyphCaches.h"
#include "text/fonts/FontManager.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

TEST(TextBoxTest, GlyphOriginAndBackgroundOfBothPresentationTypes) {
    const TextBoxAdjustments moren{.snapToTwips = true, .originNudge = true};
    const TextBoxAdjustments kesto{};
    struct OriginCase {
        TextBoxAdjustments adjust;
        float width, height;
        glm::vec2 origin;
    };
    const OriginCase origins[] = {
        // -5.015 and -2.005 truncated onto the 1/20 grid, then nudged by 1/8192 of the box.
        {moren, 10.03f, 4.01f, {-5.0f - 10.03f / 8192.0f, -2.0f - 4.01f / 8192.0f}},
        {kesto, 10.03f, 4.01f, {-5.015f, -2.005f}},
    };
    for (const OriginCase& c : origins) {
        const glm::vec2 o = TextGlyphOrigin(c.width, c.height, c.adjust);
        EXPECT_FLOAT_EQ(o.x, c.origin.x);
        EXPECT_FLOAT_EQ(o.y, c.origin.y);
    }
    struct BackgroundCase {
        TextBoxAdjustments adjust;
        float paddingH, paddingV;
        glm::vec2 size;
    };
    const BackgroundCase backgrounds[] = {
        {kesto, 1.5f, 1.5f, {13.0f, 7.0f}},
        // Half sizes 6.5321 and 2.25 rounded (not truncated) on the 1/20 grid: 6.55 and 2.25.
        {moren, 1.5321f, 0.25f, {13.1f, 4.5f}},
    };
    for (const BackgroundCase& c : backgrounds) {
        const glm::vec2 s = TextBackgroundSize(10.0f, 4.0f, c.paddingH, c.paddingV, c.adjust);
        EXPECT_FLOAT_EQ(s.x, c.size.x);
        EXPECT_FLOAT_EQ(s.y, c.size.y);
    }
}

TEST(TextBoxTest, TextColoursAreClampedBeforePacking) {
    EXPECT_EQ(PackTextColor(Color(1.0f, 0.0f, 0.5f, 1.0f)), 0xFF0080FFu);
    // Out of range: the cast of 382.5 or -50.5 to a byte is undefined; clamped they are 255 and 0.
    EXPECT_EQ(PackTextColor(Color(1.5f, -0.2f, 0.5f, std::nanf(""))), 0xFF008000u);
    EXPECT_EQ(PackTextColor(Color(2.0f, 3.0f, 1e30f, -1e30f)), 0xFFFFFF00u);
}

TEST(TextBoxTest, OnlyWebLinksAreOpened) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://a.example/x", "http://a.example/x"},
        {"HTTPS://a.example/", "HTTPS://a.example/"},
        {"www.example.com/page", "www.example.com/page"},
        {"example.com:8080/x", "example.com:8080/x"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"ftp://files.example/", ""},
        {"mailto:someone@example.com", ""},
        {"", ""},
    };
    for (const auto& [link, opened] : cases) EXPECT_EQ(OpenableLink(link), opened) << link;
}

class TextViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(renderer.InitWithoutBackend(&fonts));
        glyphs = std::make_unique<render::GlyphCaches>(fonts);
    }
    void TearDown() override {
        views.clear();
        renderer.Shutdown();
        glyphs.reset();
    }

    TextViewResources Resources() {
        return {.scene = &scene, .glyphs = glyphs.get(), .fonts = &fonts, .shapes = ShapeModelMaker::FromRenderer()};
    }
    ZObject* Load(tz::talvo root) {
        loaded = std::make_unique<LoadedScene>(std::move(root));
        return loaded->scene.FindObject("t");
    }
    // Every link area finds its own link at its centre and at its corners; points beside all areas
    // find nothing.
    static void ExpectAreasAnswer(const TextViewBase& view, const std::string& link) {
        for (const TextLinkArea& area : view.GetLinkAreas()) {
            const TBounds2D<double>& b = area.bounds;
            EXPECT_EQ(view.GetLinkAt(glm::vec2(b.GetCenter())), link);
            EXPECT_EQ(view.GetLinkAt(glm::vec2(b.min)), link);  // the edges belong to the area
            EXPECT_EQ(view.GetLinkAt(glm::vec2(b.max)), link);
        }
        EXPECT_EQ(view.GetLinkAt(glm::vec2(-1e4f, -1e4f)), "");
    }

    text::FontManager fonts;
    render::Renderer& renderer = render::Renderer::Get();
    std::unique_ptr<render::GlyphCaches> glyphs;
    render::Scene scene;
    std::unique_ptr<LoadedScene> loaded;
    std::vector<std::unique_ptr<TextViewBase>> views;
};

TEST_F(TextViewsTest, AWrappedWebLinkHasOneAreaPerLineAllAnsweringWithItsText) {
    tz::talvo root = NewRoot();
    auto& doc = AddObject<tz::ZText>(root, "t");
    const std::string url = "https://example.com/a/rather/long/path/that/wraps/somewhere";
    tz::Text text;
    text.width = 120;
    tz::TextSpan span;
    span.text = "see " + url + " today";
    tz::TextParagraph paragraph;
    paragraph.spans.push_back(span);
    text.paragraphs.push_back(paragraph);
    doc.SetText(text);
    auto* object = static_cast<ZText*>(Load(std::move(root)));
    auto& view = *views.emplace_back(std::make_unique<TextView>(Resources(), object, nullptr));

    ASSERT_TRUE(view.HasLinks());
    ASSERT_GE(view.GetLinkAreas().size(), 2u);
    for (const TextLinkArea& area : view.GetLinkAreas()) EXPECT_EQ(area.url, url);
    // The text's box is centred on the origin, as the link areas are.
    TBounds2D<float> box;
    view.GetTextEntity()->GetModel()->GetBounds(box);
    EXPECT_NEAR(box.min.x, -box.max.x, 1e-3);
    EXPECT_NEAR(box.min.y, -box.max.y, 1e-3);
    EXPECT_NEAR(box.min.y, view.GetLinkAreas()[0].bounds.min.y, 1e-3);
    // The areas stack downwards, one line each, the first starting at the centred box's top.
    EXPECT_LE(view.GetLinkAreas()[0].bounds.max.y, view.GetLinkAreas()[1].bounds.min.y + 1e-3);
    EXPECT_LT(view.GetLinkAreas()[0].bounds.min.y, 0.0);
    EXPECT_GT(view.GetLinkAreas().back().bounds.max.y, 0.0);
    ExpectAreasAnswer(view, url);
    // The word before the link is no link.
    const TBounds2D<double>& first = view.GetLinkAreas()[0].bounds;
    EXPECT_EQ(view.GetLinkAt(glm::vec2(static_cast<float>(first.min.x) - 5.0f, static_cast<float>(first.GetCenter().y))), "");
}

// A web link whose characters change colour midway is two style runs on its line: two areas side by
// side, each as high as the line, both answering with the whole link.
TEST_F(TextViewsTest, AWebLinkHasOneAreaPerStyleRunOfALine) {
    tz::talvo root = NewRoot();
    auto& doc = AddObject<tz::ZText>(root, "t");
    tz::Text text;
    text.width = -1;
    tz::TextSpan black;
    black.text = "see https://exa";
    tz::TextSpan red;
    red.text = "mple.com/x today";
    red.hasColor = true;
    red.color = tz::Color{255, 0, 0};
    tz::TextParagraph paragraph;
    paragraph.spans = {black, red};
    text.paragraphs.push_back(paragraph);
    doc.SetText(text);
    auto* object = static_cast<ZText*>(Load(std::move(root)));
    auto& view = *views.emplace_back(std::make_unique<TextView>(Resources(), object, nullptr));

    const std::string url = "https://example.com/x";
    ASSERT_EQ(view.GetLinkAreas().size(), 2u);
    const TBounds2D<double>& left = view.GetLinkAreas()[0].bounds;
    const TBounds2D<double>& right = view.GetLinkAreas()[1].bounds;
    EXPECT_NEAR(left.max.x, right.min.x, 1e-3);
    EXPECT_DOUBLE_EQ(left.min.y, right.min.y);
    EXPECT_DOUBLE_EQ(left.max.y, right.max.y);
    // One line: the areas span the whole box height, centred on the origin.
    EXPECT_NEAR(left.min.y, -0.5 * (left.max.y - left.min.y), 1e-3);
    ExpectAreasAnswer(view, url);
    // The words around the link are no link.
    EXPECT_EQ(view.GetLinkAt(glm::vec2(static_cast<float>(left.min.x) - 5.0f, 0.0f)), "");
    EXPECT_EQ(view.GetLinkAt(glm::vec2(static_cast<float>(right.max.x) + 5.0f, 0.0f)), "");
}

tz::span Span(std::string text, std::optional<std::string> link = {}) {
    tz::span s;
    s.SetText(std::move(text));
    if (link) s.SetHyperlink(*link);
    return s;
}

TEST_F(TextViewsTest, RichTextAnswersWithTheHyperlinkOfItsSpanAndTheFirstAreaWins) {
    tz::talvo root = NewRoot();
    auto& doc = AddObject<tz::ZRichText>(root, "t");
    tz::richText text;
    tz::paragraph first, second;
    first.SetSpans({Span("plain "), Span("linked words", std::string("https://one.example/"))});
    second.SetSpans({Span("more", std::string("javascript:void(0)")), Span(" text")});
    text.SetParagraphs({first, second});
    doc.SetText(text);
    auto* object = static_cast<ZRichText*>(Load(std::move(root)));
    auto& view = *views.emplace_back(std::make_unique<RichTextView>(Resources(), object, nullptr));

    ASSERT_EQ(view.GetLinkAreas().size(), 2u);
    EXPECT_EQ(view.GetLinkAreas()[0].url, "https://one.example/");
    const TBounds2D<double>& area = view.GetLinkAreas()[0].bounds;
    EXPECT_EQ(view.GetLinkAt(glm::vec2(area.GetCenter())), "https://one.example/");
    EXPECT_EQ(view.GetLinkAt(glm::vec2(static_cast<float>(area.min.x) - 2.0f, static_cast<float>(area.GetCenter().y))), "");
    // A hyperlink that is not a web address is found but never offered for opening.
    EXPECT_EQ(view.GetLinkAt(glm::vec2(view.GetLinkAreas()[1].bounds.GetCenter())), "");
}

// Answers "Alpha" at once with no asset (not registered); keeps the other requests for the test.
struct FakeFonts final : ITextFontSource {
    AssetObserver GetFont(const FontFaceId& key, AssetObserver::Callback callback) override {
        requested.push_back(key.family);
        if (key.family == "Alpha") return AssetObserver(nullptr, std::move(callback));
        assets[key.family] = std::make_unique<Asset>(key.family, Path(), key.family, 0, false);
        return AssetObserver(assets[key.family].get(), std::move(callback));
    }
    std::vector<std::string> requested;
    std::map<std::string, std::unique_ptr<Asset>> assets;
};

struct Notices final : IEntityViewObserver {
    void OnViewLoading(EntityView*) override { log += "loading "; }
    void OnViewLoaded(EntityView*) override { log += "loaded "; }
    std::string log;
};

// Rebuilt models are swapped in once their glyph pages are resident, which takes a device.
class TextFontsTest : public render::test::CanvasTest {
protected:
    TextFontsTest() : CanvasTest(&fonts) {}

    void SetUp() override {
        CanvasTest::SetUp();
        glyphs = std::make_unique<render::GlyphCaches>(fonts);
    }
    void TearDown() override {
        view.reset();
        CanvasTest::TearDown();
        glyphs.reset();
    }

    text::FontManager fonts;
    std::unique_ptr<render::GlyphCaches> glyphs;
    std::unique_ptr<TextView> view;
};

tz::TextSpan FontSpan(const char* text, const char* font) {
    tz::TextSpan span;
    span.text = text;
    span.font = font;
    span.hasFont = true;
    return span;
}

TEST_F(TextFontsTest, LoadedOnceEveryFontAnsweredAndTheRebuiltModelIsShown) {
    tz::talvo root = NewRoot();
    auto& doc = AddObject<tz::ZText>(root, "t");
    tz::Text text;
    tz::TextParagraph paragraph;
    paragraph.spans = {FontSpan("one ", "Alpha"), FontSpan("two ", "Beta"), FontSpan("three", "Gamma")};
    text.paragraphs.push_back(paragraph);
    doc.SetText(text);
    LoadedScene loaded(std::move(root));
    auto* object = static_cast<ZText*>(loaded.scene.FindObject("t"));
    Notices notices;
    view = std::make_unique<TextView>(
        TextViewResources{.scene = scene, .glyphs = glyphs.get(), .fonts = &fonts, .shapes = ShapeModelMaker::FromRenderer()},
        object, &notices);
    render::Entity* entity = view->GetTextEntity();
    const render::RenderModelImpl* firstModel = entity->GetModel();

    FakeFonts source;
    view->LoadFonts(&source);
    std::sort(source.requested.begin(), source.requested.end());
    EXPECT_EQ(source.requested, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));  // "default" is built in
    EXPECT_EQ(view->GetPendingFontCount(), 2);

    source.assets["Beta"]->SetState(AssetState::Failed);  // counted off, nothing rebuilt
    EXPECT_FALSE(view->HasPendingModel());
    source.assets["Gamma"]->SetState(AssetState::Ready);
    EXPECT_EQ(view->GetPendingFontCount(), 0);
    ASSERT_TRUE(view->HasPendingModel());
    // Every font has answered, but the rebuilt model is not shown yet: still loading.
    EXPECT_EQ(notices.log, "loading ");
    EXPECT_FALSE(view->IsLoaded());

    object->SetContentChanged(false);
    for (int frame = 0; frame < 20 && view->HasPendingModel(); ++frame) {
        renderer.BeginFrame();
        view->SyncWithEntity();
        renderer.EndFrame();
    }
    EXPECT_FALSE(view->HasPendingModel());
    EXPECT_NE(entity->GetModel(), firstModel);
    EXPECT_TRUE(object->IsContentChanged());  // the scene re-reads its bounds
    EXPECT_EQ(notices.log, "loading loaded ");
}

}  // namespace
}  // namespace talvo::viewer
