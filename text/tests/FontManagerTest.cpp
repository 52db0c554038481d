#include "text/fonts/FontManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <iterator>

#include "foundation/fs/FileSystem.h"
#include "foundation/fs/PosixFileSystemBackend.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "foundation/testing/TempFolder.h"
#include "text/fonts/FontFileStream.h"
#include "text/tests/LayoutFixtures.h"

namespace talvo::text {
namespace {

using test::kArimo;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Path NativePath(const std::string& path) { return Path(Root::None, path); }

// Design metrics of Arimo Regular as read with fontTools (hhea: no typographic-metrics flag).
TEST(FontManagerTest, DefaultFaceHasArimoDesignMetrics) {
    FontManager fonts;
    const FaceMetrics* metrics = fonts.GetFaceMetrics(FaceHandle::Default());
    ASSERT_NE(metrics, nullptr);
    EXPECT_EQ(metrics->unitsPerEm, 2048);
    EXPECT_EQ(metrics->ascender, 1854);
    EXPECT_EQ(metrics->descender, -434);
    EXPECT_EQ(metrics->lineGap, 67);
    EXPECT_EQ(metrics->underlinePosition, -217);
    EXPECT_EQ(metrics->underlineThickness, 150);
    EXPECT_EQ(metrics->hasKernTable, 0);
    EXPECT_EQ(metrics->hasGposTable, 1);
    EXPECT_EQ(fonts.GetFace(FaceHandle::GlyphMap(1)), nullptr);
    EXPECT_EQ(fonts.GetFace(FaceHandle::UserFont(0)), nullptr);

    // FreeType restarted while the manager lives.
    fonts.Shutdown();
    EXPECT_EQ(fonts.GetFaceMetrics(FaceHandle::Default()), nullptr);
    fonts.Init();
    ASSERT_NE(fonts.GetFaceMetrics(FaceHandle::Default()), nullptr);
    EXPECT_EQ(fonts.GetFaceMetrics(FaceHandle::Default())->unitsPerEm, 2048);
}

TEST(FontManagerTest, LoadsFilesOnceWithOrWithoutTheMarker) {
    TALVO_REQUIRE_FONT(kArimo);
    const test::TempFolder folder;
    const std::string font = ReadBytes(kArimo);
    const std::string plain = folder.WriteFile("plain.ttf", font);
    const std::string marked =
        folder.WriteFile("marked.ttf", std::string(reinterpret_cast<const char*>(kFontFileMarker), 16) + font);
    FontManager fonts;
    log::LogCapture capture;
    const FaceHandle first = fonts.LoadFontFile(NativePath(plain));
    const FaceHandle second = fonts.LoadFontFile(NativePath(marked));
    EXPECT_EQ(first, FaceHandle::UserFont(0));
    EXPECT_EQ(second, FaceHandle::UserFont(1));
    EXPECT_EQ(fonts.LoadFontFile(NativePath(plain)), first);
    ASSERT_NE(fonts.GetFaceMetrics(second), nullptr);
    EXPECT_EQ(fonts.GetFaceMetrics(second)->ascender, 1854);
    EXPECT_EQ(fonts.GetFaceMetrics(second)->unitsPerEm, fonts.GetFaceMetrics(first)->unitsPerEm);

    // Missing files fail quietly and are looked for again next time.
    EXPECT_FALSE(fonts.LoadFontFile(NativePath(folder.File("later.ttf"))).IsValid());
    folder.WriteFile("later.ttf", font);
    EXPECT_EQ(fonts.LoadFontFile(NativePath(folder.File("later.ttf"))), FaceHandle::UserFont(2));
    EXPECT_TRUE(capture.Messages().empty());

    // Ids are never handed out twice.
    fonts.ClearUserFaces();
    EXPECT_EQ(fonts.GetFace(first), nullptr);
    EXPECT_EQ(fonts.LoadFontFile(NativePath(plain)), FaceHandle::UserFont(3));
    EXPECT_EQ(fonts.AddGlyphMapFace({}), FaceHandle::GlyphMap(1));
    EXPECT_EQ(fonts.AddGlyphMapFace({}), FaceHandle::GlyphMap(2));
}

// Counts the reads of every file it opens, as a disk where each read is a trip (a network share) sees them.
class CountedReadsBackend final : public PosixFileSystemBackend {
public:
    explicit CountedReadsBackend(std::shared_ptr<int> reads) : reads_(std::move(reads)) {}
    std::unique_ptr<File> OpenFile(const std::string& path, FileOpenMode mode) override {
        std::unique_ptr<File> file = PosixFileSystemBackend::OpenFile(path, mode);
        return file ? std::make_unique<CountedFile>(std::move(file), reads_) : nullptr;
    }

private:
    class CountedFile final : public File {
    public:
        CountedFile(std::unique_ptr<File> file, std::shared_ptr<int> reads) : file_(std::move(file)), reads_(std::move(reads)) {}
        int32_t Read(void* destination, int32_t count) override {
            ++*reads_;
            return file_->Read(destination, count);
        }
        int32_t Write(const void* source, int32_t count) override { return file_->Write(source, count); }
        int64_t GetSize() override { return file_->GetSize(); }
        int64_t Tell() override { return file_->Tell(); }
        int64_t Seek(int64_t offset, SeekOrigin origin) override { return file_->Seek(offset, origin); }
        void Flush() override { file_->Flush(); }

    private:
        std::unique_ptr<File> file_;
        std::shared_ptr<int> reads_;
    };

    std::shared_ptr<int> reads_;
};

// A face is read from its file in one read, marker or not, however many glyphs are drawn from it later.
TEST(FontManagerTest, AFontFileIsReadInOneRead) {
    TALVO_REQUIRE_FONT(kArimo);
    const test::TempFolder folder;
    const std::string font = ReadBytes(kArimo);
    const std::string plain = folder.WriteFile("plain.ttf", font);
    const std::string marked =
        folder.WriteFile("marked.ttf", std::string(reinterpret_cast<const char*>(kFontFileMarker), 16) + font);
    auto reads = std::make_shared<int>(0);
    FileSystem& fileSystem = FileSystem::Get();
    std::unique_ptr<IFileSystemBackend> saved = fileSystem.SetBackend(std::make_unique<CountedReadsBackend>(reads));
    for (const std::string& path : {plain, marked}) {
        *reads = 0;
        FontManager fonts;
        const FaceHandle face = fonts.LoadFontFile(NativePath(path));
        ASSERT_TRUE(face.IsValid()) << path;
        FaceRecord* record = fonts.GetFace(face);
        ASSERT_NE(record, nullptr);
        GlyphBitmap bitmap;
        for (const char c : std::string("Sphinx of black quartz")) {
            EXPECT_TRUE(fonts.RenderGlyph(GlyphKey(face, FT_Get_Char_Index(record->GetFTFace(), c)), 24.0f, bitmap));
        }
        EXPECT_EQ(fonts.GetFaceMetrics(face)->unitsPerEm, 2048);
        EXPECT_EQ(*reads, 1) << path;
    }
    fileSystem.SetBackend(std::move(saved));
}

// A corrupt file is refused once and logged once, not reopened by every later layout.
TEST(FontManagerTest, RefusedFileIsRememberedAndLoggedOnce) {
    const test::TempFolder folder;
    const std::string corrupt = folder.WriteFile("corrupt.ttf", std::string(200, 'x'));
    const std::string tiny = folder.WriteFile("tiny.ttf", "0123");
    FontManager fonts;
    log::LogCapture capture;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(fonts.LoadFontFile(NativePath(corrupt)).IsValid());
    EXPECT_FALSE(fonts.LoadFontFile(NativePath(tiny)).IsValid());
    test::ExpectLines(capture.Messages(log::LogLevel::Error),
                      {"FT_Error #2 loading font file: $NONE" + corrupt, "FT_Error #*"});
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, " loading font file: $NONE" + tiny));
    EXPECT_FALSE(fonts.LoadFontFromMemory(reinterpret_cast<const uint8_t*>("junk"), 4).IsValid());
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "Could not load font from memory"));
}

TEST(FontManagerTest, OutlineAndBoundsShareTheGlyphSpace) {
    FontManager fonts;
    FaceRecord* face = fonts.GetFace(FaceHandle::Default());
    ASSERT_NE(face, nullptr);
    const GlyphKey h(FaceHandle::Default(), FT_Get_Char_Index(face->GetFTFace(), 'H'));
    GlyphOutline outline;
    ASSERT_TRUE(fonts.GetGlyphOutline(h, outline));
    FloatRect bounds;
    ASSERT_TRUE(fonts.GetGlyphBounds(h, bounds));
    // y grows downward in the glyph space: the top of the ink is -minY.
    EXPECT_NEAR(outline.GetBounds().minX, bounds.x, 1e-4);
    EXPECT_NEAR(-outline.GetBounds().minY, bounds.y, 1e-4);
    EXPECT_NEAR(outline.GetBounds().maxX - outline.GetBounds().minX, bounds.width, 1e-4);
    EXPECT_NEAR(outline.GetBounds().maxY, 0.0, 1e-9);  // H sits on the baseline
    // Arimo's cap height is 1409 units: 16.51 in 24 units to the em.
    EXPECT_NEAR(bounds.y, 1409 * 24.0 / 2048, 1e-3);

    GlyphBitmap bitmap;
    EXPECT_TRUE(fonts.RenderGlyph(h, 24.0f, bitmap));
    EXPECT_NE(bitmap.pixels, nullptr);
    EXPECT_GT(bitmap.width, 10);
    EXPECT_EQ(bitmap.bounds.y, 17.0f);
    // A glyph FreeType cannot load: true with an empty bitmap.
    EXPECT_TRUE(fonts.RenderGlyph(GlyphKey(FaceHandle::Default(), 999999), 24.0f, bitmap));
    EXPECT_EQ(bitmap.pixels, nullptr);
    EXPECT_EQ(bitmap.width, 0);
    EXPECT_FALSE(fonts.GetGlyphOutline(GlyphKey(FaceHandle::Default(), 999999), outline));
}

// A font from a document whose outlines span some 19,000 by 11,000 pixels at 17 pixels to the em:
// an empty bitmap and an error instead of a raster of hundreds of megabytes for each glyph.
TEST(FontManagerTest, HugeOutlinesAreNotRendered) {
    FontManager fonts;
    const FaceHandle face = fonts.LoadFontFile(NativePath(TALVO_SOURCE_DIR "/text/tests/data/huge-outlines.ttf"));
    ASSERT_TRUE(face.IsValid());
    log::LogCapture capture;
    GlyphBitmap bitmap;
    EXPECT_TRUE(fonts.RenderGlyph(GlyphKey(face, 0), 17.0f, bitmap));
    EXPECT_EQ(bitmap.pixels, nullptr);
    EXPECT_EQ(bitmap.width, 0);
    test::ExpectLines(capture.Messages(log::LogLevel::Error), {"FontManager: glyph 0 is too large to render"});
}

TEST(FontManagerTest, GlyphMapFacesRenderTheirOutlines) {
    FontManager fonts;
    GlyphOutline square;  // 10 x 10 units standing on the baseline, y down
    square.MoveTo(2, -10);
    square.LineTo(12, -10);
    square.LineTo(12, 0);
    square.LineTo(2, 0);
    square.LineTo(2, -10);
    GlyphOutlineMap map;
    map.emplace(65, square);
    const FaceHandle face = fonts.AddGlyphMapFace(std::move(map));

    FloatRect bounds;
    ASSERT_TRUE(fonts.GetGlyphBounds(GlyphKey(face, 65), bounds));
    EXPECT_EQ(bounds, (FloatRect{2.0f, 10.0f, 10.0f, 10.0f}));
    EXPECT_FALSE(fonts.GetGlyphBounds(GlyphKey(face, 66), bounds));
    GlyphOutline copy;
    EXPECT_TRUE(fonts.GetGlyphOutline(GlyphKey(face, 65), copy));
    EXPECT_EQ(copy.GetPoints().size(), 5u);

    // At 48 px the square is 20 px a side: the integer point box rounded up to whole pixels.
    GlyphBitmap bitmap;
    ASSERT_TRUE(fonts.RenderGlyph(GlyphKey(face, 65), 48.0f, bitmap));
    EXPECT_EQ(bitmap.width, 20);
    EXPECT_EQ(bitmap.height, 20);
    EXPECT_EQ(bitmap.bounds, (FloatRect{4.0f, 20.0f, 20.0f, 20.0f}));
    ASSERT_NE(bitmap.pixels, nullptr);
    EXPECT_EQ(bitmap.pixels[10 * 20 + 10], 255);
    EXPECT_GT(bitmap.pixels[0], 200);

    // A point far away would need a huge raster: refused instead of allocated.
    GlyphOutline huge;
    huge.MoveTo(0, 0);
    huge.LineTo(1e6, 0);
    huge.LineTo(0, 10);
    GlyphOutlineMap hugeMap;
    hugeMap.emplace(1, huge);
    const FaceHandle hugeFace = fonts.AddGlyphMapFace(std::move(hugeMap));
    log::LogCapture capture;
    EXPECT_FALSE(fonts.RenderGlyph(GlyphKey(hugeFace, 1), 24.0f, bitmap));
    test::ExpectLines(capture.Messages(log::LogLevel::Error), {"FontManager: could not render outline"});
}

}  // namespace
}  // namespace talvo::text
