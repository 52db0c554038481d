// The minimal bundle of docs/bundle.md, assembled from the page's own text as a reader would: it
// opens and shows its picture, the local name the page works out is the program's, and without the
// picture the log names the file and the folder it expected.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/testing/TempFolder.h"
#include "host/tests/ProgramRun.h"
#include "image/codecs/ImageRegistry.h"
#include "image/codecs/ImageWriter.h"
#include "viewer/assets/refs/MediaAsset.h"

namespace talvo::host {
namespace {

const std::string kPage = TALVO_SOURCE_DIR "/docs/bundle.md";

// The text of the page's first code block of `language` ("```xml" ... "```").
std::string CodeBlock(const std::string& page, const std::string& language) {
    const std::string fence = "```" + language + "\n";
    const size_t start = page.find(fence);
    if (start == std::string::npos) return {};
    const size_t end = page.find("\n```", start + fence.size());
    return end == std::string::npos ? std::string() : page.substr(start + fence.size(), end - start - fence.size() + 1);
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(BundleDocTest, TheMinimalBundleOfTheDocsOpensAndShowsItsPicture) {
    const std::string page = ReadText(kPage);
    const std::string xml = CodeBlock(page, "xml");
    const std::string json = CodeBlock(page, "json");
    ASSERT_FALSE(xml.empty());
    ASSERT_FALSE(json.empty());

    // The page's worked example is the name the program looks for.
    const viewer::MediaAsset photo("photo.png", "", "photo", "https://media.example.invalid/photo.png");
    const std::string name = viewer::GetMediaAssetCacheFileName(photo);
    EXPECT_NE(page.find("`images/" + name + "`"), std::string::npos) << name;

    talvo::test::TempFolder folder;
    const std::string bundle = folder.File("bundle");
    std::filesystem::create_directories(bundle + "/images");
    WriteText(bundle + "/talvo.xml", xml);
    WriteText(bundle + "/talvo.json", json);
    image::ImageDataPtr picture = image::ImageDataPtr::Create(400, 300, 3, image::ImageAllocPadding::Exact);
    ASSERT_TRUE(picture);
    for (int32_t y = 0; y < 300; ++y) {
        for (int32_t x = 0; x < 400; ++x) *picture->PixelAt(x, y) = 0xFF2080E0u;  // orange
    }
    ASSERT_TRUE(image::WriteImage(*picture, Path(Root::None, bundle + "/images/" + name), image::ImageFileFormat::PNG, 0));

    const std::string shot = folder.File("shot.png");
    ASSERT_EQ(RunViewerProgram(folder, "--screenshot \"" + shot + "\" --size 480x270 \"" + bundle + "\""), 0)
        << ReadText(folder.File("log.txt")) << ReadProgramLog(folder);
    const image::ImageDataPtr view = image::LoadImage(Path(Root::None, shot), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(view);
    const auto* centre = reinterpret_cast<const uint8_t*>(view->PixelAt(240, 150));
    EXPECT_NEAR(centre[0], 0xE0, 12);
    EXPECT_NEAR(centre[1], 0x80, 12);
    EXPECT_NEAR(centre[2], 0x20, 12);
    EXPECT_EQ(ReadProgramLog(folder).find("ERROR"), std::string::npos) << ReadProgramLog(folder);

    // Without the picture the user learns which file is missing and where it belongs.
    std::filesystem::remove(bundle + "/images/" + name);
    ASSERT_EQ(RunViewerProgram(folder, "--screenshot \"" + shot + "\" --size 480x270 \"" + bundle + "\"", "missing.txt"),
              0);
    const std::string log = ReadProgramLog(folder);
    EXPECT_NE(log.find("the file \"" + name + "\" is not in " + bundle + "/images"), std::string::npos) << log;
}

// The page's picture without its onlineAssetUrl is never asked for: --info says so whether its file
// is there or not, and does not count it among the files missing (putting one there would not help).
TEST(BundleDocTest, InfoSaysAPictureWithoutAnOnlineAssetUrlIsNeverShown) {
    const std::string page = ReadText(kPage);
    std::string xml = CodeBlock(page, "xml");
    const std::string url = "<onlineAssetUrl><string value=\"https://media.example.invalid/photo.png\"/></onlineAssetUrl>";
    const size_t at = xml.find(url);
    ASSERT_NE(at, std::string::npos);
    xml.erase(at, url.size());

    talvo::test::TempFolder folder;
    const std::string bundle = folder.File("bundle");
    std::filesystem::create_directories(bundle + "/images");
    WriteText(bundle + "/talvo.xml", xml);
    WriteText(bundle + "/talvo.json", CodeBlock(page, "json"));
    const std::string name = viewer::GetMediaAssetCacheFileName(viewer::MediaAsset("photo.png", "", "photo", ""));
    const TerminalRun without = RunViewerAtTerminal(folder, "--info \"" + bundle + "\"");
    EXPECT_EQ(without.exitCode, 0) << without.err;
    EXPECT_NE(without.out.find("media missing from the bundle: none\n"), std::string::npos) << without.out;
    EXPECT_NE(without.out.find("media never shown, having no onlineAssetUrl (1):\n  image photo.png: no file either "
                               "(images/" + name + ")\n"),
              std::string::npos)
        << without.out;

    WriteText(bundle + "/images/" + name, "a picture");
    const TerminalRun with = RunViewerAtTerminal(folder, "--info \"" + bundle + "\"");
    EXPECT_NE(with.out.find("  image photo.png: its file images/" + name + " is not used\n"), std::string::npos)
        << with.out;
}

}  // namespace
}  // namespace talvo::host
