// SWF files loaded as jobs: one load per file shared by its listeners, failures remembered, and
// the job's own steps (bounds, merge) on the worker.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "vector/testing/SwfBuilder.h"
#include "TestData.h"
#include "image/codecs/ImageRegistry.h"
#include "vector/entities/XVGEntityFactory.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "foundation/testing/TestJobSystem.h"
#include "vector/load/XVGLoader.h"

namespace talvo::xvg {
namespace {

using test::Concat;
using test::MakeTag;
using test::Place;
using test::SquareShape;

// Bitmap 3 (2 x 2 opaque white), three squares of 20 pixels 10 pixels apart, then SHOWFRAME.
std::vector<uint8_t> ThreeSquares() {
    test::BitWriter bitmap;
    bitmap.UI16(3);
    bitmap.UI8(5);
    bitmap.UI16(2);
    bitmap.UI16(2);
    bitmap.Bytes(test::Deflate(std::vector<uint8_t>(16, 0xFF)));
    return test::MakeSwf(Concat({MakeTag(20, bitmap.Get()), SquareShape(1, 400), Place(1, 1, 0), Place(1, 2, 200),
                                 Place(1, 3, 400), MakeTag(1, {})}),
                         false);
}

class XVGLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { jobs_.Start(); }
    void TearDown() override { jobs_.Stop(); }

    Path WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(folder_.File(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Path(Root::None, folder_.File(name));
    }
    Path Folder(const std::string& name) const { return Path(Root::None, folder_.File(name)); }

    // A listener that records what it was told under its name.
    struct Recorder {
        Recorder(std::string name, std::vector<std::string>& calls) {
            listener.onLoaded = [this, name, &calls](const SharedFrameDef& f, const TBounds2D<float>& b) {
                calls.push_back(name + " loaded");
                frame = f;
                bounds = b;
            };
            listener.onFailed = [name, &calls] { calls.push_back(name + " failed"); };
        }
        XVGLoader::Listener listener;
        SharedFrameDef frame;
        TBounds2D<float> bounds;
    };

    talvo::test::TempFolder folder_;
    talvo::testing::TestJobSystem jobs_;
    XVGLoader loader_;
    std::vector<std::string> calls_;
};

TEST_F(XVGLoaderTest, ListenersOfOneLoadShareItsFrame) {
    const Path swf = WriteFile("a.swf", ThreeSquares());
    Recorder first("first", calls_), second("second", calls_), gone("gone", calls_);
    loader_.Load(swf, Folder("bitmaps"), first.listener);
    loader_.Load(swf, Folder("other"), second.listener);
    {
        Recorder dropped("dropped", calls_);
        loader_.Load(swf, Folder("bitmaps"), dropped.listener);
    }
    EXPECT_EQ(loader_.GetState(swf), XVGLoader::RequestState::Loading);
    ASSERT_TRUE(jobs_.Settle());

    EXPECT_EQ(calls_, (std::vector<std::string>{"first loaded", "second loaded"}));
    ASSERT_TRUE(first.frame);
    EXPECT_EQ(first.frame, second.frame) << "one load, one shared frame";
    // The job computed the bounds and merged the three placements into one.
    EXPECT_FLOAT_EQ(first.bounds.min.x, 5.0f);
    EXPECT_FLOAT_EQ(first.bounds.max.x, 45.0f);
    EXPECT_EQ(first.frame->displayList.size(), 1u);
    EXPECT_EQ(loader_.GetState(swf), XVGLoader::RequestState::Delivered);
    // The bitmaps went where the first request said.
    EXPECT_TRUE(std::filesystem::exists(folder_.File("bitmaps/3.png")));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("other")));

    // Asked again after delivery: a load of its own, a frame of its own.
    loader_.Load(swf, Folder("bitmaps"), second.listener);
    ASSERT_TRUE(jobs_.Settle());
    EXPECT_EQ(calls_.back(), "second loaded");
    ASSERT_TRUE(second.frame);
    EXPECT_NE(first.frame, second.frame);
}

TEST_F(XVGLoaderTest, FailuresAreLoggedOnceAndRemembered) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int status;
    };
    std::vector<uint8_t> zws = ThreeSquares();
    zws[0] = 'Z';
    const std::vector<uint8_t> cut = test::MakeSwf(Concat({SquareShape(1, 400), Place(1, 1, 0)}), false);  // no SHOWFRAME
    for (const Case& c : {Case{"zws.swf", zws, 3}, Case{"cut.swf", cut, 2}, Case{"missing.swf", {}, 1}}) {
        SCOPED_TRACE(c.name);
        const Path swf = c.status == 1 ? Folder(c.name) : WriteFile(c.name, c.bytes);
        calls_.clear();
        Recorder a("a", calls_), b("b", calls_);
        log::LogCapture log;
        loader_.Load(swf, Folder("bitmaps"), a.listener);
        loader_.Load(swf, Folder("bitmaps"), b.listener);
        ASSERT_TRUE(jobs_.Settle());
        EXPECT_EQ(calls_, (std::vector<std::string>{"a failed", "b failed"}));
        const std::string line = "XVGLoader::LoadAsync: Error " + std::to_string(c.status) +
                                 " while trying to load SWF '" + swf.GetString() + "'";
        EXPECT_EQ(log.Messages(log::LogLevel::Error).back(), line);

        // A failed file fails at once, from inside Load, without another job.
        log.Clear();
        calls_.clear();
        loader_.Load(swf, Folder("bitmaps"), a.listener);
        EXPECT_EQ(calls_, std::vector<std::string>{"a failed"});
        ASSERT_TRUE(jobs_.Settle());
        EXPECT_TRUE(log.Messages(log::LogLevel::Error).empty());
        EXPECT_EQ(loader_.GetState(swf), XVGLoader::RequestState::Failed);
    }
}

TEST_F(XVGLoaderTest, ClearDropsLoadsWithoutCallingBack) {
    const Path swf = WriteFile("a.swf", ThreeSquares());
    Recorder waiting("waiting", calls_);
    loader_.Load(swf, Folder("bitmaps"), waiting.listener);
    loader_.Clear();
    ASSERT_TRUE(jobs_.Settle());
    EXPECT_TRUE(calls_.empty());
    EXPECT_FALSE(waiting.listener.IsLinked());
    EXPECT_EQ(loader_.GetState(swf), XVGLoader::RequestState::Idle);
}

TEST(XVGLoaderJobTest, DescribesItsFileAndStartsAsNotRun) {
    const JobInputDescription d = XVGLoaderJob::Describe({Path(Root::None, "/x/a.swf"), Path()});
    EXPECT_EQ(d.label, "swfFilePath");
    EXPECT_EQ(d.text, "/x/a.swf");
    const XVGLoaderJobResult fresh;
    EXPECT_EQ(fresh.status, SwfLoadStatus::NotRun);
    EXPECT_TRUE(fresh.bounds.IsEmpty());
}

}  // namespace
}  // namespace talvo::xvg

namespace talvo::xvg {
namespace {

// The outside render cases through the load job: each loads, its stage is the size of the picture
// it was drawn into, its bitmaps are on disk, and its entity tree has a node per merged placement.
TEST(XVGLoaderJobTest, RenderCasesLoadThroughTheJob) {
    TALVO_REQUIRE_SWF_TESTDATA();
    size_t cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test::SwfTestDataDir() / "render")) {
        const auto swf = entry.path() / "test.swf";
        const auto expected = entry.path() / "expected.png";
        if (!std::filesystem::exists(swf) || !std::filesystem::exists(expected)) continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++cases;
        talvo::test::TempFolder folder;
        XVGLoaderJobResult result = XVGLoaderJob::Execute(
            {Path(Root::None, swf.string()), Path(Root::None, folder.File("bitmaps"))}, std::atomic<bool>(false));
        ASSERT_EQ(result.status, SwfLoadStatus::Ok);
        image::ImageFileInfo info;
        ASSERT_TRUE(GetImageFileInfo(Path(Root::None, expected.string()), info));
        EXPECT_EQ(std::lround(result.frameDef.width / 20.0f), info.width);
        EXPECT_EQ(std::lround(result.frameDef.height / 20.0f), info.height);
        for (const auto& [id, image] : result.frameDef.images) {
            EXPECT_TRUE(std::filesystem::exists(image.path.GetString())) << "bitmap " << id;
        }
        const XVGEntityTree tree = CreateXVGEntities(result.frameDef);
        EXPECT_FALSE(tree.root.children.empty());
        EXPECT_FALSE(result.bounds.IsEmpty());
    }
    EXPECT_GT(cases, 0u);
}

}  // namespace
}  // namespace talvo::xvg
