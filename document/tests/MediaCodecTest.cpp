// Media asset references and the image and PDF field groups in the document XML, seen through
// the PDF asset records that hold nothing else: presence against value, defaults that are not
// written, and references kept exactly as the document gives them.

#include <gtest/gtest.h>

#include <string>

#include "document/generated/Model.h"
#include "document/tests/Fragment.h"
#include "document/tinyzdom2/DeepEqual.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::DomText;
using testing::ReadFragment;
using testing::WriteFragment;

// References are outside input: they are stored as given, whatever they look like, and only
// checked where they become paths or addresses.
TEST(MediaCodecTest, ReferencesAreStoredVerbatimWithPresenceApartFromValue) {
    // The four references take one case each: Nothing set explicitly, an empty string, a path-like
    // string, and a string holding markup characters, a multibyte sequence and a newline. The
    // setters accept all of them, and the writer reports no problem for any.
    pdfAsset asset;
    // Setting Nothing still marks the field present, so it is written as a nothing element rather
    // than left out.
    asset.SetAssetSourceFilename(std::nullopt);
    // An empty string is a value distinct from Nothing, written as a string element whose value
    // attribute is empty.
    asset.SetOfflineAssetId(std::string());
    asset.SetOnlineAssetId(std::string("../../etc/passwd"));
    // The ampersand, angle brackets, multibyte sequence and newline must come out escaped inside
    // the attribute, as kText spells them.
    asset.SetOnlineAssetUrl(std::string("javascript:alert('x')&<b> \xE2\x82\xAC\n"));
    const char kText[] = R"(
        <pdfAsset>
          <assetSourceFilename><nothing/></assetSourceFilename>
          <offlineAssetId><string value=""/></offlineAssetId>
          <onlineAssetId><string value="../../etc/passwd"/></onlineAssetId>
          <onlineAssetUrl><string value="javascript:alert('x')&amp;&lt;b&gt; &#x20AC;&#xA;"/></onlineAssetUrl>
        </pdfAsset>)";
    // Both sides pass through DomText, so the indentation inside kText does not take part in the
    // comparison.
    EXPECT_EQ(WriteFragment(asset), DomText(kText));

    pdfAsset back;
    // ASSERT stops here if the read fails, since the comparisons below would then run on a partly
    // filled record.
    ASSERT_FALSE(ReadFragment(kText, back).Failed());
    EXPECT_EQ(DeepComparer::FirstDifference(asset, back), "");
    // Reading a nothing element restores the state the setter gave the original: present, yet
    // holding no value.
    EXPECT_TRUE(back.IsAssetSourceFilenamePresent());
    EXPECT_FALSE(back.GetAssetSourceFilename().has_value());
    // The empty value attribute reads back as an empty string, not as Nothing.
    EXPECT_EQ(back.GetOfflineAssetId(), std::optional<std::string>(""));
}

TEST(MediaCodecTest, ImageGroupDefaultsAreKeptAndWrittenOnlyWhenSet) {
    pdfAsset asset;
    // A bare element gives each field its default without marking any present.
    ASSERT_FALSE(ReadFragment("<pdfAsset/>", asset).Failed());
    // The defaults are not all zero: the page number and both image scales start at 1, and width
    // starts at 0.
    EXPECT_EQ(asset.GetPageNumber(), 1);
    EXPECT_EQ(asset.GetImageScaleX(), 1.0);
    EXPECT_EQ(asset.GetImageScaleY(), 1.0);
    EXPECT_EQ(asset.GetWidth(), 0.0);
    EXPECT_FALSE(asset.GetIsFlipped() || asset.GetTransparent() || asset.GetMask().has_value());
    // Defaults that are not present are not written, so writing gives the bare element back.
    EXPECT_EQ(WriteFragment(asset), DomText("<pdfAsset/>"));

    // Only pageNumber becomes present; the other fields checked below stay absent after the second
    // read.
    ASSERT_FALSE(ReadFragment(R"(<pdfAsset><pageNumber><int value="3"/></pageNumber></pdfAsset>)", asset).Failed());
    EXPECT_EQ(asset.GetPageNumber(), 3);
    EXPECT_TRUE(asset.IsPageNumberPresent());
    EXPECT_FALSE(asset.IsImageScaleXPresent() || asset.IsWidthPresent() || asset.IsTransparentPresent());

    // A value equal to its default is written once set; a mask of Nothing is written as such.
    asset.SetImageScaleX(1.0);
    asset.SetMask(std::nullopt);
    EXPECT_EQ(WriteFragment(asset), DomText(R"(<pdfAsset><imageScaleX><double value="1"/></imageScaleX>
        <mask><nothing/></mask><pageNumber><int value="3"/></pageNumber></pdfAsset>)"));
    // Replacing Nothing with a rectangle keeps mask present; the numbers go out as the attributes
    // x, y, w and h, with -1.5 kept and 2 printed without a decimal point.
    asset.SetMask(Rectangle{-1.5, 2, 30, 40});
    asset.SetTransparent(true);
    EXPECT_EQ(WriteFragment(asset), DomText(R"(<pdfAsset><imageScaleX><double value="1"/></imageScaleX>
        <mask><rectangle x="-1.5" y="2" w="30" h="40"/></mask><pageNumber><int value="3"/></pageNumber>
        <transparent><bool value="true"/></transparent></pdfAsset>)"));
}

// Every field is given here. One nested pdfAsset is empty and the other holds only pdfBoundsTop,
// and a source page number of 0 is accepted.
const char kImported[] = R"(
    <importedPdfAsset>
      <importJobId><string value="job-1"/></importJobId>
      <noBackgroundPdfAsset><pdfAsset/></noBackgroundPdfAsset>
      <originalPdfAsset><pdfAsset><pdfBoundsTop><double value="-0.25"/></pdfBoundsTop></pdfAsset></originalPdfAsset>
      <sourcePageNumber><int value="0"/></sourcePageNumber>
    </importedPdfAsset>)";

TEST(MediaCodecTest, ImportedPdfAssetNeedsAllFourFields) {
    importedPdfAsset imported;
    DeserializeResult result = ReadFragment(kImported, imported);
    ASSERT_FALSE(result.Failed()) << result.Message();
    EXPECT_EQ(imported.GetOriginalPdfAsset().GetPdfBoundsTop(), -0.25);
    // The empty inner record keeps all its fields absent, which is why writing reproduces
    // kImported exactly.
    EXPECT_FALSE(imported.GetNoBackgroundPdfAsset().IsPageNumberPresent());
    EXPECT_EQ(WriteFragment(imported), DomText(kImported));

    const struct {
        const char* field;
        const char* message;
    } kMissing[] = {
        {"<importJobId>", "missing required field: importJobId"},
        {"<noBackgroundPdfAsset>", "missing required field: noBackgroundPdfAsset"},
        {"<originalPdfAsset>", "missing required field: originalPdfAsset"},
        {"<sourcePageNumber>", "missing required field: sourcePageNumber"},
    };
    for (const auto& c : kMissing) {
        // Renaming the field's element to an unknown one would fail first; drop it instead.
        std::string text = kImported;
        // c.field includes the opening bracket, so find lands on the field's own element. c.field
        // + 1 skips the bracket to build the closing tag: "<importJobId>" gives "</importJobId>".
        const std::size_t begin = text.find(c.field);
        const std::string closing = std::string("</") + (c.field + 1);
        // The erased span runs from the opening tag through the end of the closing tag; the
        // whitespace around it stays.
        const std::size_t end = text.find(closing, begin) + closing.size();
        text.erase(begin, end - begin);
        importedPdfAsset partial;
        // Each text lacks exactly one field, so the message must name that field.
        EXPECT_EQ(ReadFragment(text, partial).Message(), c.message);
    }
    // Record element names are matched with case: a lower-case pdfasset is rejected, and the
    // message names both the found and the expected type.
    importedPdfAsset wrong;
    EXPECT_EQ(ReadFragment("<importedPdfAsset><importJobId><string value=\"j\"/></importJobId>"
                           "<noBackgroundPdfAsset><pdfasset/></noBackgroundPdfAsset><originalPdfAsset><pdfAsset/>"
                           "</originalPdfAsset><sourcePageNumber><int value=\"1\"/></sourcePageNumber>"
                           "</importedPdfAsset>",
                           wrong)
                  .Message(),
              "invalid record type: pdfasset - expected: pdfAsset");
}

}  // namespace
}  // namespace talvo::tinyzdom2
