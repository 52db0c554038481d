/*
 * Tests the building of smaller mip levels and their tile files. It covers the packed block that
 * carries small levels, the row-streaming MipPyramid against whole-image resampling, and
 * MipmapWriter in its simple and progressive modes. It also covers the checks that find damaged
 * tile files, and the MipmapWriterJob and LoadMipmapCached jobs with their cache files, encode
 * helpers, hand-over callbacks and cancellation. Most tests write a generated Pattern as a PNG
 * source into the fixture's temporary folder and run the code under test. They then decode the
 * written tiles and compare them with crops of the source or of Resize output at a max difference
 * of 0. LogCapture catches the expected errors and warnings so they can be checked exactly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/fs/FileSystem.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/log/LogCapture.h"
#include "foundation/scheduler/EngineScheduler.h"
#include "image/codecs/ImageRegistry.h"
#include "image/codecs/ImageWriter.h"
#include "image/data/PixelOps.h"
#include "image/resample/Resampler.h"
#include "image/testing/HostileImages.h"
#include "image/testing/InterlacedPng.h"
#include "image/tests/TestImages.h"
#include "image/tiles/MipLevels.h"
#include "image/tiles/MipPyramid.h"
#include "image/tiles/MipmapJobs.h"
#include "image/tiles/MipmapLoader.h"
#include "image/tiles/MipmapLoaderJobResult.h"
#include "image/tiles/MipmapWriter.h"
#include "image/tiles/TileFiles.h"
#include "image/tiles/TilePaths.h"

namespace talvo::image {
namespace {

using render::MipmapLoaderJobResult;

// A picture with detail in every channel, alpha included, so resampling and halving show.
ImageDataPtr Pattern(int32_t width, int32_t height, bool opaque = false) {
    // opaque gives a three-channel image, yet the loop still writes four bytes per pixel, the
    // fourth set to 255.
    ImageDataPtr image = ImageDataPtr::Create(width, height, opaque ? 3 : 4, ImageAllocPadding::Even);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image->Row(y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(y * 5 + (x >> 3));
            p[2] = static_cast<uint8_t>((x ^ y) * 3);
            // (x + y) & 127 runs from 0 to 127, so alpha runs from 128 to 255. It is never zero,
            // so premultiplying keeps some colour in every pixel.
            p[3] = opaque ? 255 : static_cast<uint8_t>(128 + ((x + y) & 127));
        }
    }
    return image;
}


// Copies the pixels inside r into a tightly packed Rgba, for comparing one tile with its part of a
// larger image; 64-bit offsets keep x × 4 and width × 4 from overflowing.
test::Rgba Crop(const ImageData& image, const Rect2i& r) {
    test::Rgba out{r.width, r.height, {}};
    for (int32_t y = r.y; y < r.y + r.height; ++y) {
        const uint8_t* row = image.Row(y) + int64_t{r.x} * 4;
        out.pixels.insert(out.pixels.end(), row, row + int64_t{r.width} * 4);
    }
    return out;
}

// Fixture on a temporary folder: File gives Paths inside it, and folder_ gives plain string paths
// for std::filesystem.
class MipmapTest : public test::TempFolderTest {
protected:
    // Writes image as a PNG in the temporary folder; a failed write fails the test, but the path
    // is still returned.
    Path WritePng(const std::string& name, const ImageData& image) {
        const Path path = File(name);
        EXPECT_TRUE(WriteImage(image, path, ImageFileFormat::PNG, 0));
        return path;
    }
    // Path of tile tile of level level in the shared tiles folder, the same naming the writers and
    // the cache code are given.
    Path Tile(int32_t level, int32_t tile) const { return TileFilePath(File("tiles"), level, tile, ImageFileFormat::PNG); }

    // Passed wherever a job wants a cancel flag; it stays false for the whole test.
    const std::atomic<bool> notCancelled_{false};
};

TEST_F(MipmapTest, LevelBlocksPackPowerOfTwoLevelsBehindAHeader) {
    // Four-byte pixels, 200 × 150, three levels: 200 × 150, 100 × 75 and 50 × 38 (height rounded
    // up), in 256 × 256, 128 × 128 and 64 × 64 allocations. Each level takes its pixels plus 24
    // bytes. Level 0 is 262144 + 24 = 262168; 65536 + 24 more gives 327728; 16384 + 24 more, plus
    // the 36-byte header, gives 344172.
    MipmapLoaderJobResult chain(4, 200, 150, 3);
    ASSERT_FALSE(chain.IsFailed());
    EXPECT_EQ(chain.GetLevelOffset(0), 0);
    EXPECT_EQ(chain.GetLevelOffset(1), 262168);
    EXPECT_EQ(chain.GetLevelOffset(2), 327728);
    EXPECT_EQ(chain.GetSize(), 344172);
    // Level 0's image sits right after the 36-byte header; level offsets count from there.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(chain.GetLevelImage(0)), chain.GetBlock() + 36);
    const ImageData& last = *chain.GetLevelImage(2);
    EXPECT_EQ((std::vector<int32_t>{last.format, last.width, last.height, last.allocWidth, last.allocHeight, last.stride}),
              (std::vector<int32_t>{4, 50, 38, 64, 64, 256}));
    // Asking past the last level gives null rather than reading beyond the block.
    EXPECT_EQ(chain.GetLevelImage(3), nullptr);

    MipmapLoaderJobResult tiny(4, 1, 1, 2);
    // A 1 × 1 level still takes 40 bytes, so two of them make 36 + 80.
    EXPECT_EQ(tiny.GetLevelOffset(1), 40);
    EXPECT_EQ(tiny.GetSize(), 36 + 80);

    // A default result is failed and holds the header alone.
    MipmapLoaderJobResult empty;
    EXPECT_TRUE(empty.IsFailed());
    EXPECT_EQ(empty.GetSize(), 36);
    EXPECT_EQ(empty.GetLevelImage(0), nullptr);
}

TEST_F(MipmapTest, MoreLevelsThanTheHeaderHoldsAreRefused) {
    // Eight offsets fit the header; a ninth would overwrite the failed flag and the first pixels.
    EXPECT_FALSE(MipmapLoaderJobResult(4, 256, 256, 8).IsFailed());
    log::LogCapture capture;
    // 9 and 12 overflow the header, while 0 and -1 describe no chain at all; each is refused with
    // one error and a header-only size.
    for (int32_t count : {9, 12, 0, -1}) {
        MipmapLoaderJobResult refused(4, 256, 256, count);
        EXPECT_TRUE(refused.IsFailed()) << count;
        EXPECT_EQ(refused.GetSize(), 36) << count;
    }
    EXPECT_EQ(capture.Messages(log::LogLevel::Error).size(), 4u);
    ImageDataPtr source = Pattern(256, 256);
    // MakeSmallLevels keeps the same limit of eight levels.
    EXPECT_TRUE(MipmapLoaderJobResult::MakeSmallLevels(source.get(), 9).IsFailed());
}

TEST_F(MipmapTest, SmallLevelsArePremultipliedAndHalvedWithExtendedEdges) {
    ImageDataPtr source = Pattern(5, 3);
    // 5 × 3 into three levels: 5 × 3, 3 × 2 and 2 × 1, halving with odd sizes rounded up.
    MipmapLoaderJobResult chain = MipmapLoaderJobResult::MakeSmallLevels(source.get(), 3);
    ASSERT_FALSE(chain.IsFailed());
    ImageDataPtr expected = CloneImageData(*source);
    // Level 0 must be exactly the source premultiplied.
    PremultiplyAlphaInPlace(*expected);
    const ImageData& level0 = *chain.GetLevelImage(0);
    EXPECT_EQ(test::Compare(test::FromImage(level0), test::FromImage(*expected)).max, 0);
    // Level 1 pixel (2, 1) averages column 4 and its replica, row 2 and its replica.
    const ImageData& level1 = *chain.GetLevelImage(1);
    EXPECT_EQ(level1.width, 3);
    EXPECT_EQ(level1.height, 2);
    // Each of the four channels must equal level 0's pixel (4, 2) exactly, since all four averaged
    // samples are that one pixel.
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(level1.Row(1)[2 * 4 + c], level0.Row(2)[4 * 4 + c]) << c;
    const ImageData& level2 = *chain.GetLevelImage(2);
    EXPECT_EQ(level2.width, 2);
    EXPECT_EQ(level2.height, 1);
    // Edges are extended into the padding, the last level's too.
    EXPECT_EQ(GetPixel(level1, 3, 1), GetPixel(level1, 2, 1));
    EXPECT_EQ(GetPixel(level2, 1, 1), GetPixel(level2, 1, 0));
    // A null source gives a failed result.
    EXPECT_TRUE(MipmapLoaderJobResult::MakeSmallLevels(nullptr, 3).IsFailed());
}

TEST_F(MipmapTest, PyramidLevelsEqualResamplingTheWholeImage) {
    // Level 1 has the source's size (an exact copy: resampling at scale 1 would blur), then two
    // smaller levels; the last keeps all its rows. Fed row by row, each smaller level must equal the
    // resampler run over the whole level above.
    ImageDataPtr source = Pattern(301, 397);
    // Each spec is width, height and the number of rows the level keeps: the last keeps all 30,
    // while the others keep none and hold only a sliding window.
    const std::vector<MipPyramid::LevelSpec> specs = {{301, 397, 0}, {301, 397, 0}, {151, 199, 0}, {40, 30, 30}};
    // The reference is Resize over whole images, level 3 made from level 2 just as the pyramid
    // chains them.
    ImageDataPtr l2 = Resize(*source, 151, 199);
    ImageDataPtr l3 = Resize(*l2, 40, 30);

    MipPyramid pyramid;
    ASSERT_TRUE(pyramid.Init(specs));
    std::vector<int32_t> capacity;
    // Capacities are read before any row arrives, so the loop can check that no window ever grows
    // past them.
    for (int32_t i = 0; i < 4; ++i) capacity.push_back(pyramid.GetLevel(i).capacityRows);
    // Each level-2 row is saved the first time it appears, before the sliding window can drop it.
    std::vector<std::vector<uint8_t>> level2Rows(199);
    int32_t deepest = 0;
    for (int32_t y = 0; y < source->height; ++y) {
        const int32_t before = pyramid.GetLevel(1).lastRow;
        // AddRow returns a level index; its maximum over the whole feed must reach 3, the last
        // level.
        deepest = std::max(deepest, pyramid.AddRow(source->Row(y)));
        // No level-1 row appears before the last source row it needs is there.
        for (int32_t r = before + 1; r <= pyramid.GetLevel(1).lastRow; ++r) {
            ASSERT_LE(r, y);
            // Level 1 has the source's size, so each of its rows must be the source row byte for
            // byte.
            ASSERT_EQ(std::vector<uint8_t>(pyramid.GetRow(1, r), pyramid.GetRow(1, r) + 301 * 4),
                      std::vector<uint8_t>(source->Row(r), source->Row(r) + 301 * 4)) << r;
        }
        for (int32_t r = pyramid.GetLevel(2).firstRow; r <= pyramid.GetLevel(2).lastRow; ++r) {
            if (level2Rows[static_cast<size_t>(r)].empty()) {
                level2Rows[static_cast<size_t>(r)].assign(pyramid.GetRow(2, r), pyramid.GetRow(2, r) + 151 * 4);
            }
        }
        // The windows stay within the bound set at the start.
        for (int32_t i = 0; i < 4; ++i) {
            const MipPyramid::Level& level = pyramid.GetLevel(i);
            ASSERT_LE(level.lastRow - level.firstRow + 1, capacity[static_cast<size_t>(i)]) << i << " at row " << y;
        }
    }
    EXPECT_EQ(deepest, 3);
    // By the end of the source, every level must have had all its rows.
    for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(pyramid.GetLevel(i).IsComplete()) << i;
    for (int32_t r = 0; r < 199; ++r) {
        ASSERT_EQ(level2Rows[static_cast<size_t>(r)], std::vector<uint8_t>(l2->Row(r), l2->Row(r) + 151 * 4)) << r;
    }
    // Level 3 keeps all its rows, so it can be read whole after the feed.
    for (int32_t r = 0; r < 30; ++r) {
        ASSERT_EQ(std::vector<uint8_t>(pyramid.GetRow(3, r), pyramid.GetRow(3, r) + 40 * 4),
                  std::vector<uint8_t>(l3->Row(r), l3->Row(r) + 40 * 4)) << r;
    }
    // Level 1 has no kept rows: only a window of it is left.
    EXPECT_GT(pyramid.GetLevel(1).firstRow, 0);
}

TEST_F(MipmapTest, TrimmingPastTheLastRowEmptiesTheWindow) {
    MipPyramid pyramid;
    // Level 1 is a same-size copy that keeps all 100 rows, so the whole level is there before any
    // trimming.
    ASSERT_TRUE(pyramid.Init({{8, 100, 0}, {8, 100, 100}}));
    ImageDataPtr source = Pattern(8, 100);
    for (int32_t y = 0; y < 100; ++y) pyramid.AddRow(source->Row(y));
    // Trimming through row 49 moves the window start to 50.
    pyramid.TrimLevel(1, 49);
    EXPECT_EQ(pyramid.GetLevel(1).firstRow, 50);
    // Trimming past the end leaves firstRow one past lastRow, the empty window, not beyond it.
    pyramid.TrimLevel(1, 500);
    EXPECT_EQ(pyramid.GetLevel(1).firstRow, pyramid.GetLevel(1).lastRow + 1);
    // A level of zero height makes Init fail.
    EXPECT_FALSE(pyramid.Init({{8, 0, 0}}));
}

TEST_F(MipmapTest, ProgressiveTilesAreCropsOfTheResampledLevels) {
    ImageDataPtr source = Pattern(700, 530);
    const Path png = WritePng("source.png", *source);
    // The first level at the source's size (its tiles cut from the source's own rows) or smaller.
    const std::vector<std::vector<TileLayout>> pyramids = {
        {{700, 530, 128, 4}, {350, 265, 128, 4}, {175, 133, 128, 4}},
        {{512, 384, 128, 4}, {256, 192, 128, 4}}};
    // The first pyramid starts at the source size and halves from there; the second starts
    // smaller, so every one of its levels is resampled.
    for (size_t p = 0; p < pyramids.size(); ++p) {
        const std::vector<TileLayout>& levels = pyramids[p];
        const Path folder = File("tiles" + std::to_string(p));
        auto tile = [&](int32_t level, int32_t t) { return TileFilePath(folder, level, t, ImageFileFormat::PNG); };
        // progressive true writes tiles as the source is decoded row by row; the path callback
        // puts them in a folder for each pyramid.
        MipmapWriter writer(png, levels, ImageFileFormat::PNG, true, 0,
                            [&](const Path&, int32_t level, int32_t t, ImageFileFormat) { return tile(level, t); });
        ASSERT_TRUE(writer.WriteAll()) << p;

        // A full-size level holds the source's pixels exactly (transparent ones included).
        ImageDataPtr expected = CloneImageData(*source);
        for (size_t level = 0; level < levels.size(); ++level) {
            // Each expected level is resampled from the previous expected one, not from the
            // source, and a level at the current size is kept as it is; the tiles must match these
            // chained crops at max 0.
            if (levels[level].width != expected->width) {
                expected = Resize(*expected, levels[level].width, levels[level].height);
            }
            for (int32_t t = 0; t < levels[level].GetTileCount(); ++t) {
                const test::Rgba pixels = test::Decode(tile(static_cast<int32_t>(level), t).GetString());
                // Every tile must be exactly its level's crop, transparent pixels included.
                ASSERT_EQ(test::Compare(pixels, Crop(*expected, levels[level].GetTileRect(t))).max, 0)
                    << p << ": " << level << "/" << t;
            }
        }
    }
}

TEST_F(MipmapTest, SimpleTilesKeepSoundFilesAndRewriteDamagedOnes) {
    ImageDataPtr source = Pattern(300, 200, true);
    const Path png = WritePng("source.png", *source);
    const std::vector<TileLayout> levels = {{300, 200, 128, 4}, {150, 100, 128, 4}};
    struct Written {
        int32_t level, tile;
        bool fresh;
    };
    auto run = [&] {
        std::vector<Written> written;
        // progressive false is the simple mode, where WriteNext writes one level per call. The
        // second callback reports each tile with whether it was written afresh.
        MipmapWriter writer(png, levels, ImageFileFormat::PNG, false, 0,
                            [&](const Path&, int32_t level, int32_t tile, ImageFileFormat) { return Tile(level, tile); },
                            [&](const Path&, int32_t level, const TileLayout&, int32_t tile, bool fresh) {
                                written.push_back({level, tile, fresh});
                            });
        EXPECT_TRUE(writer.WriteNext());  // level 1, the smaller, first; level 0 remains
        EXPECT_FALSE(writer.IsDone());
        // The second call writes level 0 and returns false, since nothing is left.
        EXPECT_FALSE(writer.WriteNext());
        EXPECT_TRUE(writer.Succeeded());
        return written;
    };
    // Level 0 (300 × 200) makes 6 tiles and level 1 (150 × 100) makes 2, so a first run writes all
    // 8 afresh.
    EXPECT_EQ(run().size(), 6u + 2u);
    // Level 0 in simple mode is the source itself (no resampling at equal size).
    EXPECT_EQ(test::Compare(test::Decode(Tile(0, 4).GetString()), Crop(*source, levels[0].GetTileRect(4))).max, 0);

    // A tile of the wrong size (an older pyramid), one cut inside its header and one cut after it
    // (what a power loss can leave, as tiles are not synced one by one) are written again; the
    // rest stay. Temporary files of a dead process go, those of a running one stay.
    ImageDataPtr wrong = Pattern(10, 10);
    // A 10 × 10 PNG where tile 1 of level 0 belongs: a sound file of the wrong size.
    ASSERT_TRUE(WriteImage(*wrong, Tile(0, 1), ImageFileFormat::PNG, 0));
    // Tile 0 of level 1 cut to 20 bytes, inside its header.
    std::filesystem::resize_file(Tile(1, 0).GetString(), 20);
    // Tile 3 of level 0 loses only its last byte.
    std::filesystem::resize_file(Tile(0, 3).GetString(), std::filesystem::file_size(Tile(0, 3).GetString()) - 1);
    // One byte changed inside the data: the file is whole, its header sound, its CRC not.
    std::vector<uint8_t> flipped = test::ReadBytes(Tile(0, 5).GetString());
    flipped[flipped.size() / 2] ^= 0x01;
    test::WriteBytes(Tile(0, 5).GetString(), flipped);
    // The stale name carries a process id other than this one, while running uses this process's
    // own id from getpid(); only the stale file is expected to go.
    const std::string stale = Tile(0, 2).GetString() + ".tmp-2147483646-0123456789abcdef";
    const std::string running = Tile(0, 2).GetString() + ".tmp-" + std::to_string(::getpid()) + "-0";
    test::WriteBytes(stale, {1, 2, 3});
    test::WriteBytes(running, {1, 2, 3});
    log::LogCapture capture;
    std::vector<std::pair<int32_t, int32_t>> fresh;
    for (const Written& w : run()) {
        if (w.fresh) fresh.emplace_back(w.level, w.tile);
    }
    // Exactly the four damaged tiles are rewritten, level 1's first, since the smaller level goes
    // first; every other tile is kept as found.
    EXPECT_EQ(fresh, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {0, 1}, {0, 3}, {0, 5}}));
    // The flipped tile must come back as the exact crop, not its damaged copy.
    EXPECT_EQ(test::Compare(test::Decode(Tile(0, 5).GetString()), Crop(*source, levels[0].GetTileRect(5))).max, 0);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_EQ(test::Compare(test::Decode(Tile(0, 3).GetString()), Crop(*source, levels[0].GetTileRect(3))).max, 0);
    // The wrong-sized tile now has the width of its layout rect.
    EXPECT_EQ(test::Decode(Tile(0, 1).GetString()).width, levels[0].GetTileRect(1).width);
    EXPECT_EQ(test::Decode(Tile(1, 0).GetString()).width, 128);
}

TEST_F(MipmapTest, TileFilesCutShortAreDamaged) {
    // One opaque tile is written in each format, then damaged in turn, each case writing over the
    // same path.
    ImageDataPtr tile = Pattern(64, 48, true);
    for (ImageFileFormat format : {ImageFileFormat::PNG, ImageFileFormat::JPEG}) {
        const Path path = File(format == ImageFileFormat::PNG ? "tile.png" : "tile.jpg");
        ASSERT_TRUE(WriteImage(*tile, path, format, kWriteOptionFast));
        const std::vector<uint8_t> whole = test::ReadBytes(path.GetString());
        // CheckTileFile also checks the picture size: a 64 × 48 file checked as 64 × 47 is
        // Damaged.
        EXPECT_EQ(CheckTileFile(path, 64, 48), TileFileState::Sound);
        EXPECT_EQ(CheckTileFile(path, 64, 47), TileFileState::Damaged);
        // Cuts of 1 byte, 2 bytes, half the file and all but 40 bytes, each taken from the end.
        for (size_t cut : {size_t{1}, size_t{2}, whole.size() / 2, whole.size() - 40}) {
            test::WriteBytes(path.GetString(), std::vector<uint8_t>(whole.begin(), whole.end() - static_cast<long>(cut)));
            EXPECT_EQ(CheckTileFile(path, 64, 48), TileFileState::Damaged) << path << " less " << cut;
        }
        // A byte changed inside: a PNG's chunk CRC finds it.
        if (format == ImageFileFormat::PNG) {
            // One bit is flipped at byte 40, in the middle and 20 bytes from the end. JPEG carries
            // no such checksum, so only the PNG is checked this way.
            for (size_t at : {size_t{40}, whole.size() / 2, whole.size() - 20}) {
                std::vector<uint8_t> changed = whole;
                changed[at] ^= 0x10;
                test::WriteBytes(path.GetString(), changed);
                EXPECT_EQ(CheckTileFile(path, 64, 48), TileFileState::Damaged) << path << " at " << at;
            }
        }
        // Zeros where the end should be: blocks a power loss left unwritten.
        std::vector<uint8_t> zeroed = whole;
        std::fill(zeroed.end() - 100, zeroed.end(), 0);
        test::WriteBytes(path.GetString(), zeroed);
        EXPECT_EQ(CheckTileFile(path, 64, 48), TileFileState::Damaged) << path;
        std::filesystem::remove(path.GetString());
        // With the file gone, the state is Missing rather than Damaged.
        EXPECT_EQ(CheckTileFile(path, 64, 48), TileFileState::Missing);
    }
}

TEST_F(MipmapTest, AFailedTileWriteFailsTheJobInBothModes) {
    ImageDataPtr source = Pattern(300, 200);
    const Path png = WritePng("source.png", *source);
    for (bool progressive : {false, true}) {
        // Simple and progressive runs use separate folders.
        const std::string tiles = folder_.File(progressive ? "p" : "s");
        // A folder where tile 2 of level 0 belongs: the write cannot succeed.
        std::filesystem::create_directories(tiles + "/0_2.png");
        // deleteSource is set, yet the source must survive the failure in both modes.
        render::MipmapWriterJobInput input{.source = png,
                                           .tileFolder = Path(Root::None, tiles),
                                           .levels = {{300, 200, 128, 4}, {150, 100, 128, 4}},
                                           .format = ImageFileFormat::PNG,
                                           .progressive = progressive,
                                           .deleteSource = true};
        log::LogCapture capture;
        const render::MipmapWriterJobResult result = render::MipmapWriterJob::Execute(input, notCancelled_);
        EXPECT_TRUE(result.failed) << progressive;
        EXPECT_FALSE(capture.Messages(log::LogLevel::Error).empty()) << progressive;
        EXPECT_TRUE(std::filesystem::exists(png.GetString())) << "the source is kept after a failure";
        // Every tile file that is there is whole: the writes go through a temporary name.
        for (const auto& entry : std::filesystem::directory_iterator(tiles)) {
            // The blocking folder is skipped; every other entry must be a .png that decodes, so no
            // temporary file is left behind.
            if (entry.is_directory()) continue;
            EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
            EXPECT_GT(test::Decode(entry.path().string()).width, 0) << entry.path();
        }
    }
}

// The process-wide job system with workers, for as long as it lives.
class RunningJobSystem {
public:
    // SetInstance installs jobs_ and returns the instance it replaces, which is kept to be put
    // back. jobs_ is declared before previous_, so it is built before its address is handed over.
    explicit RunningJobSystem(int32_t workers) : previous_(JobSystem::SetInstance(&jobs_)) {
        JobSystemParams params;
        params.number_of_workers = workers;
        // Workers start with main_ as the main scheduler.
        jobs_.Start(&main_, params);
    }
    ~RunningJobSystem() {
        // Workers stop before the scheduler shuts down, and both happen before the instance is put
        // back.
        jobs_.Stop();
        main_.Shutdown();
        // If the previous instance was this same object, nullptr is installed instead, so no
        // pointer to a destroyed job system is left behind.
        JobSystem::SetInstance(previous_ == &jobs_ ? nullptr : previous_);
    }

private:
    JobSystem jobs_;
    EngineScheduler main_;
    IJobSystem* previous_;
};

// Wide resampling steps split into bands of rows, run at once on threads of their own, make the
// same rows as one resampler over the whole step: each band has its own working rows.
TEST_F(MipmapTest, ResamplingSplitIntoBandsMakesTheSameRows) {
    for (const bool opaque : {false, true}) {
        // 4104 × 300 into 2052 × 150 and 1026 × 75, both kept whole; each size is tried with and
        // without alpha.
        ImageDataPtr source = Pattern(4104, 300, opaque);
        const std::vector<MipPyramid::LevelSpec> specs = {{4104, 300, 0}, {2052, 150, 150}, {1026, 75, 75}};
        std::vector<uint8_t> levels[2][2];
        int32_t splits = 0;
        for (const bool banded : {false, true}) {
            MipPyramid pyramid;
            if (banded) {
                // The runner starts one thread per part, last part first, then joins them all;
                // splits counts how often the pyramid used it.
                pyramid.SetParallelRunner(
                    [&splits](int32_t parts, const std::function<void(int32_t)>& part) {
                        ++splits;
                        std::vector<std::thread> threads;
                        for (int32_t p = parts - 1; p >= 0; --p) threads.emplace_back(part, p);
                        for (std::thread& t : threads) t.join();
                    },
                    4);
            }
            ASSERT_TRUE(pyramid.Init(specs));
            for (int32_t y = 0; y < source->height; ++y) (void)pyramid.AddRow(source->Row(y));
            for (int32_t l = 1; l <= 2; ++l) {
                const MipPyramid::Level& level = pyramid.GetLevel(l);
                ASSERT_TRUE(level.IsComplete());
                // A level that keeps all its rows is read as one run of width × 4 × height bytes
                // from row 0.
                levels[banded][l - 1].assign(pyramid.GetRow(l, 0), pyramid.GetRow(l, 0) + int64_t{level.width} * 4 * level.height);
            }
        }
        // The runner must have been used, or the comparison would set the unbanded road against
        // itself.
        EXPECT_GT(splits, 0) << opaque;
        // Both levels must match byte for byte.
        EXPECT_TRUE(levels[0][0] == levels[1][0]) << opaque;
        EXPECT_TRUE(levels[0][1] == levels[1][1]) << opaque;
    }
}

TEST_F(MipmapTest, WorkersHelpingToEncodeWriteTheSameTiles) {
    // Three workers, so the runs with encodeHelpers 3 have threads to hand tiles to.
    RunningJobSystem jobs(3);
    ImageDataPtr source = Pattern(1100, 700);
    const Path png = WritePng("source.png", *source);
    // Each case below replaces levels, tileFolder and encodeHelpers in this input.
    render::MipmapWriterJobInput input{.source = png,
                                       .levels = {{1100, 700, 128, 4}, {550, 350, 128, 4}},
                                       .format = ImageFileFormat::PNG,
                                       .progressive = true};
    struct Case {
        std::vector<TileLayout> levels;
        size_t tiles;
    };
    // Small tiles leave a level too little room to take the next row of tiles while workers
    // write one: the writer waits for them row after row.
    for (const Case& c : {Case{{{1100, 700, 128, 4}, {550, 350, 128, 4}}, 75},
                          Case{{{1100, 700, 32, 2}, {550, 350, 32, 2}, {275, 175, 32, 2}}, 1330}}) {
        input.levels = c.levels;
        std::vector<std::vector<uint8_t>> files[2];
        // With 0 helpers every tile is encoded on the writing thread, while 3 hands some to the
        // workers; each run gets its own folder.
        for (int32_t helpers : {0, 3}) {
            input.tileFolder = File("tiles" + std::to_string(c.tiles) + "-" + std::to_string(helpers));
            input.encodeHelpers = helpers;
            const render::MipmapWriterJobResult result = render::MipmapWriterJob::Execute(input, notCancelled_);
            ASSERT_FALSE(result.failed) << helpers;
            // Files are read in tilePaths order, so the two runs are compared tile by tile.
            for (const Path& tile : result.tilePaths) files[helpers > 0].push_back(test::ReadBytes(tile.GetString()));
        }
        ASSERT_EQ(files[0].size(), c.tiles);
        EXPECT_TRUE(files[0] == files[1]) << c.tiles;
    }
    input.levels = {{1100, 700, 128, 4}, {550, 350, 128, 4}};

    // A tile that cannot be written fails the job however many helped.
    input.tileFolder = File("blocked");
    // A folder in place of 0_12.png blocks one level-0 tile.
    std::filesystem::create_directories(folder_.File("blocked/0_12.png"));
    log::LogCapture capture;
    // encodeHelpers is still 3 from the loop, and the job must fail all the same.
    EXPECT_TRUE(render::MipmapWriterJob::Execute(input, notCancelled_).failed);
    EXPECT_FALSE(capture.Messages(log::LogLevel::Error).empty());
}

TEST_F(MipmapTest, WriterJobSkipsAFullCacheAndStopsWhenCancelled) {
    ImageDataPtr source = Pattern(300, 200);
    const Path png = WritePng("source.png", *source);
    render::MipmapWriterJobInput input{.source = png,
                                       .tileFolder = File("tiles"),
                                       .levels = {{300, 200, 128, 4}, {150, 100, 128, 4}, {75, 50, 128, 4}},
                                       .format = ImageFileFormat::PNG};
    const std::atomic<bool> cancelled{true};
    // Cancelled from the start, the job fails but still lists every tile path and the level
    // offsets.
    render::MipmapWriterJobResult result = render::MipmapWriterJob::Execute(input, cancelled);
    EXPECT_TRUE(result.failed);
    // Level 0 has 6 tiles, level 1 has 2 and level 2 has 1: 9 paths, with tile 1 of level 1 at
    // index 6 + 1 = 7.
    EXPECT_EQ(result.levelOffsets, (std::vector<int32_t>{0, 6, 8}));
    ASSERT_EQ(result.tilePaths.size(), 9u);
    EXPECT_EQ(result.tilePaths[7], Tile(1, 1));

    result = render::MipmapWriterJob::Execute(input, notCancelled_);
    EXPECT_FALSE(result.failed);
    // Without cancelling, every listed tile ends up on disk.
    for (const Path& tile : result.tilePaths) EXPECT_TRUE(FileSystem::Get().Exists(tile)) << tile;

    // Every tile there: done without reading the source, which may even be gone.
    std::filesystem::remove(png.GetString());
    input.deleteSource = true;
    log::LogCapture capture;
    // deleteSource with the source already gone: with every tile present, the job succeeds and
    // logs no error.
    result = render::MipmapWriterJob::Execute(input, notCancelled_);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.tilePaths.size(), 9u);
    EXPECT_TRUE(capture.Messages(log::LogLevel::Error).empty());
}

TEST_F(MipmapTest, SmallLevelsComeFromTheirCacheFileWhenItIsSound) {
    ImageDataPtr source = Pattern(400, 300);
    const Path png = WritePng("source.png", *source);
    // Level 2 with levelCount 2: the result holds the 100 × 75 level and the 50-wide one below it,
    // and the cache file is tile 0 of level 2.
    render::SmallMipmapLoaderJobInput input{.level = 2,
                                            .levelCount = 2,
                                            .format = ImageFileFormat::PNG,
                                            .source = png,
                                            .cacheFolder = File("tiles"),
                                            .levels = {{400, 300, 512, 8}, {200, 150, 512, 8}, {100, 75, 512, 8}}};
    MipmapLoaderJobResult made = render::LoadMipmapCached(input, notCancelled_);
    ASSERT_FALSE(made.IsFailed());
    EXPECT_EQ(made.GetLevelImage(0)->width, 100);
    EXPECT_EQ(made.GetLevelImage(1)->width, 50);
    // Built from the source, so the result records a source size.
    EXPECT_GT(made.GetSourceSize(), 0);
    ASSERT_TRUE(FileSystem::Get().Exists(Tile(2, 0)));

    // Next run: from the cache file, without the source.
    std::filesystem::remove(png.GetString());
    // Only the cache file is left, and the level read from it must match the one built from the
    // source exactly.
    MipmapLoaderJobResult cached = render::LoadMipmapCached(input, notCancelled_);
    ASSERT_FALSE(cached.IsFailed());
    EXPECT_EQ(test::Compare(test::FromImage(*cached.GetLevelImage(0)), test::FromImage(*made.GetLevelImage(0))).max, 0);

    // A damaged cache file is made again from the source.
    WritePng("source.png", *source);
    // The cache file cut to 100 bytes is damaged: it is rebuilt from the restored source, and an
    // error is logged.
    std::filesystem::resize_file(Tile(2, 0).GetString(), 100);
    log::LogCapture capture;
    MipmapLoaderJobResult rebuilt = render::LoadMipmapCached(input, notCancelled_);
    ASSERT_FALSE(rebuilt.IsFailed());
    EXPECT_EQ(test::Compare(test::FromImage(*rebuilt.GetLevelImage(0)), test::FromImage(*made.GetLevelImage(0))).max, 0);
    // The rebuilt cache file holds the 100-wide level again.
    EXPECT_EQ(test::Decode(Tile(2, 0).GetString()).width, 100);
    EXPECT_FALSE(capture.Messages(log::LogLevel::Error).empty());

    // SkipCacheWrite alone writes nothing; with ReloadAfterWrite the file is written and read back.
    std::filesystem::remove_all(folder_.File("tiles"));
    input.flags = render::MipmapLoadFlags::SkipCacheWrite;
    EXPECT_FALSE(render::LoadMipmapCached(input, notCancelled_).IsFailed());
    EXPECT_FALSE(FileSystem::Get().Exists(Tile(2, 0)));
    input.flags = render::MipmapLoadFlags::SkipCacheWrite | render::MipmapLoadFlags::ReloadAfterWrite;
    EXPECT_FALSE(render::LoadMipmapCached(input, notCancelled_).IsFailed());
    EXPECT_TRUE(FileSystem::Get().Exists(Tile(2, 0)));

    // A missing source without a cache file: a failed result with the reason logged.
    std::filesystem::remove_all(folder_.File("tiles"));
    // The error names the level and the missing file.
    input.source = File("missing.png");
    EXPECT_TRUE(render::LoadMipmapCached(input, notCancelled_).IsFailed());
    EXPECT_EQ(capture.Messages(log::LogLevel::Error).back(),
              "LoadMipmapCached: couldn't generate mipmap 2 for " + Text("missing.png"));
}

TEST_F(MipmapTest, TheWriterJobMakesTheStaticLevelInTheTilesDecode) {
    ImageDataPtr source = Pattern(700, 530);
    const Path png = WritePng("source.png", *source);
    const std::vector<TileLayout> levels = {{700, 530, 128, 4}, {350, 265, 128, 4}, {175, 133, 128, 4}};
    for (bool progressive : {false, true}) {
        const Path alone = File(progressive ? "alone-p" : "alone-s");
        const Path together = File(progressive ? "together-p" : "together-s");
        // The loader alone, in the same mode, gives the expected small levels and writes its own
        // cache file in alone.
        render::SmallMipmapLoaderJobInput small{.level = 2,
                                                .levelCount = 2,
                                                .format = ImageFileFormat::PNG,
                                                .flags = progressive ? render::MipmapLoadFlags::Progressive : render::MipmapLoadFlags::None,
                                                .source = png,
                                                .cacheFolder = alone,
                                                .levels = levels};
        const MipmapLoaderJobResult expected = render::LoadMipmapCached(small, notCancelled_);
        ASSERT_FALSE(expected.IsFailed());
        small.cacheFolder = together;
        // Tile levels 0 and 1 plus static level 2: the job must make the static levels from the
        // decode it already runs for the tiles.
        render::MipmapWriterJobInput input{.source = png,
                                           .tileFolder = together,
                                           .levels = {levels[0], levels[1]},
                                           .format = ImageFileFormat::PNG,
                                           .progressive = progressive,
                                           .staticLevels = small};
        render::MipmapWriterJobResult result = render::MipmapWriterJob::Execute(input, notCancelled_);
        ASSERT_FALSE(result.failed) << progressive;
        // staticLevels must be filled and match the loader's two levels exactly.
        ASSERT_FALSE(result.staticLevels.IsFailed()) << progressive;
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(test::Compare(test::FromImage(*result.staticLevels.GetLevelImage(i)),
                                    test::FromImage(*expected.GetLevelImage(i)))
                          .max,
                      0)
                << progressive << "/" << i;
        }
        // Its cache file is written like the loader's, and the tiles are the ones the writer alone makes.
        const Path cacheFile = TileFilePath(together, 2, 0, ImageFileFormat::PNG);
        EXPECT_EQ(test::Compare(test::Decode(cacheFile.GetString()),
                                test::Decode(TileFilePath(alone, 2, 0, ImageFileFormat::PNG).GetString()))
                      .max,
                  0);
        // The same job without static levels, writing into alone, must produce the same tiles.
        render::MipmapWriterJobInput tilesAlone = input;
        tilesAlone.tileFolder = alone;
        tilesAlone.staticLevels.reset();
        const render::MipmapWriterJobResult plain = render::MipmapWriterJob::Execute(tilesAlone, notCancelled_);
        ASSERT_EQ(plain.tilePaths.size(), result.tilePaths.size());
        for (size_t i = 0; i < plain.tilePaths.size(); ++i) {
            EXPECT_EQ(test::Compare(test::Decode(plain.tilePaths[i].GetString()),
                                    test::Decode(result.tilePaths[i].GetString()))
                          .max,
                      0)
                << progressive << "/" << i;
        }

        // Every tile there, the cache file gone: the static level alone is made again.
        std::filesystem::remove(cacheFile.GetString());
        result = render::MipmapWriterJob::Execute(input, notCancelled_);
        ASSERT_FALSE(result.staticLevels.IsFailed());
        EXPECT_TRUE(FileSystem::Get().Exists(cacheFile));

        // A sound cache file with missing tiles: the static level is read from it, not made again.
        std::filesystem::remove(result.tilePaths[0].GetString());
        // The cache file is edited so that a level read from it can be told apart from one made
        // again.
        ImageDataPtr marked = LoadImage(cacheFile, ImageAllocPadding::Even);
        ASSERT_TRUE(marked);
        marked->Row(0)[3] = 0;  // a transparent corner the source does not have
        ASSERT_TRUE(WriteImage(*marked, cacheFile, ImageFileFormat::PNG, 0));
        result = render::MipmapWriterJob::Execute(input, notCancelled_);
        ASSERT_FALSE(result.failed);
        // Alpha 0 at pixel (0, 0) shows the static level came from the cache file; the removed
        // tile is still written again.
        EXPECT_EQ(result.staticLevels.GetLevelImage(0)->Row(0)[3], 0) << progressive;
        EXPECT_TRUE(FileSystem::Get().Exists(result.tilePaths[0]));
    }

    // A static level that does not follow the tile levels cannot come from the same decode.
    render::MipmapWriterJobInput wrong{.source = png,
                                       .tileFolder = File("wrong"),
                                       .levels = {levels[0]},
                                       .staticLevels = render::SmallMipmapLoaderJobInput{
                                           .level = 2, .source = png, .cacheFolder = File("wrong"), .levels = levels}};
    log::LogCapture capture;
    EXPECT_TRUE(render::MipmapWriterJob::Execute(wrong, notCancelled_).failed);
    EXPECT_FALSE(capture.Messages(log::LogLevel::Error).empty());
}

TEST_F(MipmapTest, TheWriterJobHandsOverEachPartWhenItIsReadySmallestFirst) {
    ImageDataPtr source = Pattern(700, 530);
    const Path png = WritePng("source.png", *source);
    const std::vector<TileLayout> levels = {{700, 530, 128, 4}, {350, 265, 128, 4}, {175, 133, 128, 4}};
    for (bool progressive : {false, true}) {
        const std::string mode = progressive ? "p" : "s";
        // Each call builds the same job for a folder of its own: tile levels 0 and 1, plus static
        // level 2 with its cache file in that folder.
        auto jobInput = [&](const std::string& folder) {
            return render::MipmapWriterJobInput{
                .source = png,
                .tileFolder = File(folder),
                .levels = {levels[0], levels[1]},
                .format = ImageFileFormat::PNG,
                .progressive = progressive,
                .staticLevels = render::SmallMipmapLoaderJobInput{.level = 2,
                                                                  .levelCount = 2,
                                                                  .format = ImageFileFormat::PNG,
                                                                  .source = png,
                                                                  .cacheFolder = File(folder),
                                                                  .levels = levels}};
        };
        // Whether every tile of a level is on disk and sound.
        auto levelOnDisk = [&](const std::string& folder, int32_t level) {
            const TileLayout& layout = levels[static_cast<size_t>(level)];
            for (int32_t t = 0; t < layout.GetTileCount(); ++t) {
                const Rect2i rect = layout.GetTileRect(t);
                if (CheckTileFile(TileFilePath(File(folder), level, t, ImageFileFormat::PNG), rect.width,
                                  rect.height) != TileFileState::Sound) {
                    return false;
                }
            }
            return true;
        };
        render::MipmapWriterJobInput input = jobInput("parts-" + mode);
        std::vector<int32_t> parts;
        // Level -1 marks the static levels; returning true takes the part over.
        input.partReady = [&](render::MipmapWriterJobPart part) {
            parts.push_back(part.level);
            if (part.level < 0) {
                EXPECT_FALSE(part.staticLevels.IsFailed()) << mode;
                // The static part carries level 2, 175 wide.
                EXPECT_EQ(part.staticLevels.GetLevelImage(0)->width, 175) << mode;
                // Their cache file is written first: the whole level in one file.
                EXPECT_EQ(CheckTileFile(TileFilePath(File("parts-" + mode), 2, 0, ImageFileFormat::PNG), 175, 133),
                          TileFileState::Sound)
                    << mode;
                // Row by row, a level's tiles are written as the decode goes.
                if (!progressive) EXPECT_FALSE(levelOnDisk("parts-" + mode, 0)) << "the largest level is written last";
            } else {
                // A tile level is handed over only once every one of its tiles is sound on disk.
                EXPECT_TRUE(levelOnDisk("parts-" + mode, part.level)) << mode << "/" << part.level;
            }
            return true;
        };
        render::MipmapWriterJobResult result = render::MipmapWriterJob::Execute(input, notCancelled_);
        ASSERT_FALSE(result.failed) << mode;
        // Level 0, written last, comes with the completion alone, like every level's tile paths.
        EXPECT_EQ(parts, (std::vector<int32_t>{-1, 1})) << mode;
        EXPECT_TRUE(result.staticLevelsHandedOver) << mode;
        EXPECT_TRUE(result.staticLevels.IsFailed()) << mode << ": not carried twice";
        EXPECT_EQ(result.tilePaths.size(), static_cast<size_t>(levels[0].GetTileCount() + levels[1].GetTileCount()));
        EXPECT_TRUE(levelOnDisk("parts-" + mode, 0)) << mode;

        // A sound static cache file: handed over before any tile is written.
        std::filesystem::remove(result.tilePaths[3].GetString());
        // One level-0 tile and level 1's first tile are removed; the rerun must still hand over
        // the static levels first, then level 1.
        std::filesystem::remove(result.tilePaths[static_cast<size_t>(result.levelOffsets[1])].GetString());
        parts.clear();
        result = render::MipmapWriterJob::Execute(input, notCancelled_);
        ASSERT_FALSE(result.failed) << mode;
        EXPECT_EQ(parts, (std::vector<int32_t>{-1, 1})) << mode;

        // Parts nobody takes on come with the completion.
        input = jobInput("unsent-" + mode);
        // Returning false declines every part.
        input.partReady = [](render::MipmapWriterJobPart) { return false; };
        result = render::MipmapWriterJob::Execute(input, notCancelled_);
        ASSERT_FALSE(result.failed) << mode;
        // Declined static levels stay in the result, 175 wide.
        EXPECT_FALSE(result.staticLevelsHandedOver) << mode;
        ASSERT_FALSE(result.staticLevels.IsFailed()) << mode;
        EXPECT_EQ(result.staticLevels.GetLevelImage(0)->width, 175) << mode;
    }
}

TEST_F(MipmapTest, InterlacedSourcesNeedTheSimpleRoadOrARewrite) {
    ImageDataPtr source = Pattern(120, 90);
    // An interlaced PNG written by the test helper.
    ASSERT_TRUE(test::WriteInterlacedPng(folder_.File("interlaced.png"), *source));
    const std::vector<TileLayout> levels = {{120, 90, 512, 8}, {60, 45, 512, 8}};
    log::LogCapture capture;
    // Progressive loading refuses an interlaced source with exactly one error.
    EXPECT_FALSE(MipmapLoader::LoadLevel(File("interlaced.png"), 1, levels, true));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"Interlaced image encountered in progressive MipmapLoader"});
    // The simple road decodes it whole and gives level 1, 60 wide.
    ImageDataPtr simple = MipmapLoader::LoadLevel(File("interlaced.png"), 1, levels, false);
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->width, 60);
    // A progressive writer fails the same way, logging its own message.
    MipmapWriter writer(File("interlaced.png"), levels, ImageFileFormat::PNG, true, 0,
                        [&](const Path&, int32_t level, int32_t tile, ImageFileFormat) { return Tile(level, tile); });
    EXPECT_FALSE(writer.WriteAll());
    EXPECT_EQ(capture.Messages(log::LogLevel::Error).back(), "Interlaced image encountered in progressive MipmapWriter");
}


// A source that declares more pixels than the whole-image road allows is refused on the pyramid
// road too, from its header, before a row is decoded or a tile written; one under the cap whose
// data ends early fails at once instead of writing tiles of made-up rows.
TEST_F(MipmapTest, ThePyramidRoadRefusesHugeDeclaredSizesAndFailsCutSources) {
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        int32_t width, height;
        std::string error;
    };
    // The huge sources exceed 268435456 = 16384 × 16384 pixels; 16385 × 16384 is one column over.
    // The cut sources stay under the cap, but their data ends early, the PNG after 4 of 6000 rows.
    const std::vector<Case> cases = {
        {"huge.jpg", test::JpegDeclaringSize(65500, 65500), 65500, 65500, "is 65500 x 65500, larger than 268435456 pixels"},
        {"huge.png", test::PngDeclaringSize(16385, 16384), 16385, 16384, "is 16385 x 16384, larger than 268435456 pixels"},
        {"cut.jpg", test::JpegDeclaringSize(6000, 6000), 6000, 6000, "JPEG::Reader::ReadProgressive: the file ends before row"},
        {"cut.png", test::PngDeclaringSize(6000, 6000), 6000, 6000, "PNG::ReadProgressive: the image data ends after 4 of 6000 rows"},
    };
    for (const Case& c : cases) {
        test::WriteBytes(folder_.File(c.name), c.bytes);
        // The job gets every computed level but the last.
        const std::vector<TileLayout> levels = ComputeLevelLayouts(static_cast<uint32_t>(c.width),
                                                                   static_cast<uint32_t>(c.height), {});
        const Path tiles = File("tiles-" + c.name);
        log::LogCapture capture;
        const auto start = std::chrono::steady_clock::now();
        const render::MipmapWriterJobResult result = render::MipmapWriterJob::Execute(
            {.source = File(c.name),
             .tileFolder = tiles,
             .levels = std::vector<TileLayout>(levels.begin(), levels.end() - 1),
             .format = ImageFileFormat::PNG,
             .progressive = true},
            notCancelled_);
        EXPECT_TRUE(result.failed) << c.name;
        // Each case must log its own error text.
        EXPECT_TRUE(capture.Contains(log::LogLevel::Error, c.error)) << c.name;
        // The progressive level loader refuses the same source.
        EXPECT_FALSE(MipmapLoader::LoadLevel(File(c.name), 1, levels, true)) << c.name;
        // Each refusal must come quickly, not after decoding or allocating the declared size.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
        // Tile 1 of level 0 must never appear.
        EXPECT_FALSE(std::filesystem::exists(TileFilePath(tiles, 0, 1, ImageFileFormat::PNG).GetString())) << c.name;
    }
}

// Cancelling a running pyramid (the job system does at shutdown) stops the decode at its next
// row: the writer fails quietly with the rest of its tiles unwritten.
TEST_F(MipmapTest, ACancelledPyramidStopsAtItsNextRow) {
    ImageDataPtr source = Pattern(200, 1200);
    const Path png = WritePng("source.png", *source);
    const std::vector<TileLayout> levels = {{200, 1200, 128, 4}, {100, 600, 128, 4}};
    std::atomic<bool> cancelled{false};
    // The tile callback sets the cancel flag when the first tile is written, so the decode stops
    // at its next row.
    MipmapWriter writer(png, levels, ImageFileFormat::PNG, true, 0,
                        [&](const Path&, int32_t level, int32_t tile, ImageFileFormat) { return Tile(level, tile); },
                        [&](const Path&, int32_t, const TileLayout&, int32_t, bool) { cancelled = true; });
    writer.SetCancelFlag(&cancelled);
    log::LogCapture capture;
    EXPECT_FALSE(writer.WriteAll());
    // The first tile is there and the last one of level 0 is not, and no error is logged.
    EXPECT_TRUE(FileSystem::Get().Exists(Tile(0, 0)));
    EXPECT_FALSE(FileSystem::Get().Exists(Tile(0, levels[0].GetTileCount() - 1)));
    EXPECT_TRUE(capture.Messages(log::LogLevel::Error).empty());

    const std::atomic<bool> alreadyCancelled{true};
    // A flag set before the call makes the level loader return nothing, also without an error.
    EXPECT_FALSE(MipmapLoader::LoadLevel(png, 1, levels, true, &alreadyCancelled));
    EXPECT_TRUE(capture.Messages(log::LogLevel::Error).empty());
}
}  // namespace
}  // namespace talvo::image
