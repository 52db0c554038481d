/*
 * Builds a document model with two font families and a font class, and registers it with the
 * fixture's AssetManager. The test then reads the resulting FontRegistry (the fixture's fonts) and
 * requests fonts as assets. GetFont resolves a FontFaceId through the registry's fallback to a
 * local path. That path maps to a download URL on the font host, and the fixture's fake transport
 * completes the download. Faces or paths without a URL give a null asset.
 */
#include <gtest/gtest.h>

#include "document/generated/Model.h"
#include "document/open/Document.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "text/fonts/LegacyFontMetrics.h"
#include "viewer/tests/assets/AssetManagerFixture.h"

namespace talvo::test {
namespace {

using viewer::AssetKind;
using viewer::AssetObserver;
using viewer::FontFaceId;

// Builds one face from a source file, with weight and style given as their text forms.
tinyzdom2::fontFace Face(const char* source, const char* weight, const char* style) {
    tinyzdom2::fontFace face;
    face.SetFontSrc(source);
    face.MutableFontWeight().SetFromText(weight);
    face.MutableFontStyle().SetFromText(style);
    return face;
}

// The style is always "normal"; only the weight varies between the two title classes.
tinyzdom2::fontClass Class(const char* name, const char* family, const char* weight) {
    tinyzdom2::fontClass fontClass;
    fontClass.SetName(name);
    fontClass.SetFontFamily(family);
    fontClass.MutableFontWeight().SetFromText(weight);
    fontClass.MutableFontStyle().SetFromText("normal");
    return fontClass;
}

// "Sans": a regular face, a bold one given twice (the second file wins in the registry) and an
// old converted face with legacy metrics; "Serif" shares the regular face's file.
viewer::Document FontDocument() {
    tinyzdom2::talvo root;
    tinyzdom2::documentStyle& style = root.MutableDocumentStyle();
    tinyzdom2::fontFamily sans;
    sans.SetName("Sans");
    sans.MutableFontFaces().push_back(Face("fonts/sans.ttf", "normal", "normal"));
    sans.MutableFontFaces().push_back(Face("fonts/sans-bold.ttf", "bold", "normal"));
    sans.MutableFontFaces().push_back(Face("fonts/sans-bold2.ttf", "bold", "normal"));
    // The .swf source is looked up in the legacy metrics table by its file name.
    sans.MutableFontFaces().push_back(Face("arial.swf", "normal", "italic"));
    tinyzdom2::fontFamily serif;
    serif.SetName("Serif");
    // Once converted, "sans.otf" and "sans.ttf" both become "sans.quib", which is why Serif shares
    // Sans's entry below.
    serif.MutableFontFaces().push_back(Face("fonts/sans.otf", "normal", "normal"));
    style.MutableFontFamilies().push_back(std::move(sans));
    style.MutableFontFamilies().push_back(std::move(serif));
    style.MutableFontClasses().push_back(Class("title", "Sans", "normal"));
    // The second "title" replaces the first, so the class resolves to bold Sans.
    style.MutableFontClasses().push_back(Class("title", "Sans", "bold"));
    return viewer::Document(std::move(root));
}

TEST_F(AssetManagerTest, RegisteredFontsFillTheRegistryAndResolveToAssets) {
    manager.RegisterFonts(FontDocument());
    FontFaceId matched;
    // {family, bold, italic}: bold upright Sans resolves to the later duplicate face, renamed to
    // .quib.
    EXPECT_EQ(fonts.Find({"Sans", 1, 0}, matched)->fontPath.GetFileName(), "sans-bold2.quib");
    // The italic face from arial.swf carries the legacy metrics looked up by that name, while the
    // regular face has none.
    EXPECT_EQ(fonts.Find({"Sans", 0, 1}, matched)->legacyMetrics, text::LookupLegacyFontMetrics("arial.swf"));
    EXPECT_EQ(fonts.Find({"Sans", 0, 0}, matched)->legacyMetrics, nullptr);
    ASSERT_NE(fonts.FindFontClass("title"), nullptr);
    EXPECT_EQ(*fonts.FindFontClass("title"), (FontFaceId{"Sans", 1, 0}));

    // Two keys over one local file share one entry and one download, keyed by the first URL.
    Heard sans, serif;
    AssetObserver a = manager.GetFont({"Sans", 0, 0}, sans.Record());
    AssetObserver b = manager.GetFont({"Serif", 1, 1}, serif.Record());  // falls back to Serif regular
    ASSERT_NE(a.GetAsset(), nullptr);
    EXPECT_EQ(a.GetAsset(), b.GetAsset());
    // The entry is keyed by the font's URL on the configured font host, not by the face id.
    EXPECT_EQ(a.GetAsset()->key, "https://font-cdn.invalid/fonts/quib/fonts/sans.quib");
    EXPECT_EQ(a.GetAsset()->kind, static_cast<int32_t>(AssetKind::Font));
    // The download begins only on Update, after which exactly one URL is in flight for both
    // requests.
    manager.Update(1.0);
    EXPECT_EQ(DownloadingUrls(), std::vector<std::string>{a.GetAsset()->url});
    // Finishing that download reports "ready" to the waiting observer.
    Finish(a.GetAsset()->url, HTTPResponseCode::Ok);
    EXPECT_EQ(sans.calls, std::vector<std::string>{"ready"});

    // Now in the fonts folder: a new request completes inside the call.
    Heard again;
    AssetObserver c = manager.GetFont({"Sans", 0, 0}, again.Record());
    // With the file in place, the callback runs before GetFont returns.
    EXPECT_EQ(again.calls, std::vector<std::string>{"ready"});
}

TEST_F(AssetManagerTest, UnknownFontsGetANullAsset) {
    manager.RegisterFonts(FontDocument());
    // The orphan gets a local path but no URL, so the request below can resolve a path yet not a
    // download.
    fonts.SetFontPath({"Orphan", 0, 0}, Local("orphan.quib"));
    log::LogCapture capture;
    Heard unknown, orphan;
    AssetObserver a = manager.GetFont({"Mono", 0, 0}, unknown.Record());
    // Bold Orphan falls back to the regular face set above, then fails for want of a URL.
    AssetObserver b = manager.GetFont({"Orphan", 1, 0}, orphan.Record());
    EXPECT_EQ(unknown.calls, std::vector<std::string>{"null"});
    EXPECT_EQ(orphan.calls, std::vector<std::string>{"null"});
    // The face is written as family:weight:style in text form, and the path as the full local
    // file.
    ExpectLines(capture.Messages(), {"AssetManager::GetFont: font is not registered: Mono:normal:normal",
                                     "AssetManager::GetFont: missing url for font path: " + folder.File("orphan.quib")});
    // Neither failure leaves an entry behind.
    EXPECT_EQ(manager.GetAssetCount(), 0);
}

}  // namespace
}  // namespace talvo::test
