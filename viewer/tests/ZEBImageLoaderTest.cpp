// The animated-image loader between the media asset service and ZEB resources: information
// answers, level downloads in any order, cancellation at every stage, download priority, and level
// files that the service would place outside the asset folder.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "render/core/Renderer.h"
#include "render/core/animated/ZEBImage.h"
#include "viewer/tiles/ZEBImageLoader.h"
#include "viewer/tiles/ZebAssetSource.h"

namespace talvo::viewer {
namespace {

// Keeps every information request and level download for the test to answer.
class FakeAssets final : public IZebAssetSource {
public:
    // The callback is stored rather than called, so a test decides when the information answer
    // arrives and what it holds, including after a cancel.
    void RequestAssetInfo(const std::string& id, InfoCallback callback) override {
        infoRequests.push_back({id, std::move(callback)});
    }
    // Each download becomes an Asset owned by downloads under its URL, and order records the
    // request sequence. The returned observer is bound to that asset, so a state change made
    // through Finish reaches the loader's callback.
    AssetObserver RequestZEBFile(const std::string& url, const Path& localPath, AssetObserver::Callback callback) override {
        auto asset = std::make_unique<Asset>(url, localPath, url, 9, false);
        AssetObserver observer(asset.get(), std::move(callback));
        downloads[url] = std::move(asset);
        order.push_back(url);
        return observer;
    }
    // A fixed frame number lets a test see it copied into a download's used frame.
    int32_t GetFrameCounter() const override { return 77; }
    const Path& GetAssetFolder() const override { return folder; }

    struct InfoRequest {
        std::string id;
        InfoCallback callback;
    };
    std::vector<InfoRequest> infoRequests;
    std::map<std::string, std::unique_ptr<Asset>> downloads;
    std::vector<std::string> order;
    Path folder{Root::None, "/cache/media"};
};

// Builds a ready 64 by 48 ZEB answer. Each file name becomes a URL on the test host and a local
// path in the folder, e.g. l1.zeb gives /cache/media/l1.zeb, which by default lies inside the
// fake's asset folder.
mam::AssetInfoRequestResult ZebInfo(const std::vector<std::string>& files, const std::string& folder = "/cache/media") {
    auto info = std::make_unique<mam::ZEBAssetInfo>();
    info->width = 64;
    info->height = 48;
    for (const std::string& file : files) {
        info->fileInfoList.push_back({.url = "https://host.invalid/" + file, .localPath = Path(Root::None, folder + "/" + file), .path = file});
    }
    return mam::AssetInfoRequestResult("maid", mam::AssetStatus::ready, 1.0f, std::move(info));
}

class ZEBImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With no backend, images can still be created and their levels inspected.
        ASSERT_TRUE(render::Renderer::Get().InitWithoutBackend(nullptr));
        loader.Init(&assets, &render::RendererInterface::Get());
        image = render::GetImageResourceManager().CreateZEBImage("anim");
    }
    // Images are destroyed before the renderer shuts down.
    void TearDown() override {
        render::GetImageResourceManager().DestroyAll();
        render::Renderer::Get().Shutdown();
    }

    // Each completion is recorded with the image and status it received, so tests can check both
    // the order of calls and a null image on failure.
    int32_t Load() {
        return loader.Load(image, "maid", [this](render::ZEBImage* i, mam::AssetStatus s) { calls.push_back({i, s}); });
    }
    // Setting the state drives the observer that the loader holds, as a finished or failed
    // download would.
    void Finish(const std::string& file, AssetState state) { assets.downloads.at("https://host.invalid/" + file)->SetState(state); }
    const Path& LevelPath(int32_t level) { return image->GetImpl()->GetLevel(level).path; }

    FakeAssets assets;
    ZEBImageLoader loader;
    render::ZEBImage* image = nullptr;
    std::vector<std::pair<render::ZEBImage*, mam::AssetStatus>> calls;
};

TEST_F(ZEBImageLoaderTest, LevelsArriveInAnyOrderEachAtItsOwnLevel) {
    const int32_t id = Load();
    ASSERT_EQ(assets.infoRequests.size(), 1u);
    // The answer sets the image's size and level count, requests every level in level order and
    // reports ready once with the image.
    assets.infoRequests[0].callback(ZebInfo({"l0.zeb", "l1.zeb", "l2.zeb"}));
    EXPECT_EQ(calls, (std::vector<std::pair<render::ZEBImage*, mam::AssetStatus>>{{image, mam::AssetStatus::ready}}));
    EXPECT_EQ(image->GetSize(), Size2i(64, 48));
    EXPECT_EQ(image->GetImpl()->GetLevelCount(), 3);
    EXPECT_EQ(assets.order, (std::vector<std::string>{"https://host.invalid/l0.zeb", "https://host.invalid/l1.zeb",
                                                      "https://host.invalid/l2.zeb"}));
    Finish("l2.zeb", AssetState::Ready);
    Finish("l0.zeb", AssetState::Failed);  // a failed download still names the level; its read then fails
    EXPECT_EQ(LevelPath(2).GetString(), "/cache/media/l2.zeb");
    EXPECT_EQ(LevelPath(0).GetString(), "/cache/media/l0.zeb");
    // Level 1's download has not finished, so it has no path yet.
    EXPECT_TRUE(LevelPath(1).IsEmpty());

    // While the image waits for a frame, the smallest missing level goes first.
    image->GetImpl()->MarkUsed();
    loader.Update(0.0);
    // Update copies the fake's frame number, 77, into the download of the missing level 1.
    EXPECT_EQ(assets.downloads.at("https://host.invalid/l1.zeb")->GetUsedFrame(), 77);

    // After the cancel, a download that finishes later must leave the image untouched, and the
    // request count falls to zero.
    loader.Cancel(id);
    log::LogCapture capture;
    Finish("l1.zeb", AssetState::Ready);  // the observers went with the request
    EXPECT_TRUE(LevelPath(1).IsEmpty());
    loader.Cancel(id);  // a second cancel does nothing
    EXPECT_EQ(loader.GetRequestCount(), 0u);
}

TEST_F(ZEBImageLoaderTest, AnswersForCancelledOrFailedRequests) {
    struct Case {
        const char* what;
        std::function<mam::AssetInfoRequestResult()> answer;
        bool cancelFirst;
        std::string message;
        std::vector<mam::AssetStatus> statuses;
    };
    // No case hands the callback an image. A cancelled request gets no call at all, an error
    // passes its status through, and a ready answer without ZEB information is reported as a
    // network communication failure.
    const std::vector<Case> cases = {
        {"cancelled", [] { return ZebInfo({"a.zeb"}); }, true,
         "ZEBImageLoader::OnAnimImageMASResponse: request was cancelled before server response.", {}},
        {"error", [] { return mam::AssetInfoRequestResult("maid", mam::AssetStatus::errorAssetNotFound, 0, nullptr); }, false,
         "AssetInfo query has failed: maid", {mam::AssetStatus::errorAssetNotFound}},
        {"not zeb", [] { return mam::AssetInfoRequestResult("maid", mam::AssetStatus::ready, 1, nullptr); }, false,
         "ZEBImageLoader::OnAnimImageMASResponse: asset type is not ZEB!", {mam::AssetStatus::errorNetworkCommunicationFailure}},
    };
    for (const Case& c : cases) {
        calls.clear();
        assets.infoRequests.clear();
        const int32_t id = Load();
        if (c.cancelFirst) loader.Cancel(id);
        log::LogCapture capture;
        // back() answers the request just made, because infoRequests is cleared at the start of
        // each case.
        assets.infoRequests.back().callback(c.answer());
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{c.message}) << c.what;
        std::vector<mam::AssetStatus> statuses;
        for (const auto& [img, status] : calls) {
            EXPECT_EQ(img, nullptr);
            statuses.push_back(status);
        }
        EXPECT_EQ(statuses, c.statuses) << c.what;
        loader.Cancel(id);
    }
}

TEST_F(ZEBImageLoaderTest, LevelFilesOutsideTheAssetFolderAreNotDownloaded) {
    Load();
    log::LogCapture capture;
    mam::AssetInfoRequestResult answer = ZebInfo({"l0.zeb"});
    auto* info = static_cast<mam::ZEBAssetInfo*>(answer.assetInfo.get());
    // Two extra files: one whose local path climbs out of the folder through .., and one in a
    // sibling folder whose name only begins with the asset folder's name.
    info->fileInfoList.push_back({.url = "https://host.invalid/evil", .localPath = Path(Root::None, "/cache/media/../../etc/evil"), .path = "x"});
    info->fileInfoList.push_back({.url = "https://host.invalid/other", .localPath = Path(Root::None, "/cache/mediax/l.zeb"), .path = "y"});
    assets.infoRequests[0].callback(answer);
    // Only the file inside the asset folder is requested, with one error per rejected file, yet
    // the image still counts all three levels.
    EXPECT_EQ(assets.order, std::vector<std::string>{"https://host.invalid/l0.zeb"});
    EXPECT_EQ(capture.Messages(log::LogLevel::Error).size(), 2u);
    EXPECT_EQ(image->GetImpl()->GetLevelCount(), 3);

    struct Case {
        const char* file;
        bool inside;
    };
    // The folder itself, a path that leaves through .., a name that only shares the prefix and an
    // unrelated path all count as outside. Only a path strictly below the folder counts as inside.
    for (const Case& c : {Case{"/cache/media/a/b.zeb", true}, Case{"/cache/media", false}, Case{"/cache/media/../x", false},
                          Case{"/cache/mediax", false}, Case{"/other/b.zeb", false}}) {
        EXPECT_EQ(LiesInsideFolder(Path(Root::None, "/cache/media"), Path(Root::None, c.file)), c.inside) << c.file;
    }
}

// Clear followed by Init must not restart the id sequence, so the second Load's id differs from
// the first.
TEST_F(ZEBImageLoaderTest, RequestIdsStayUniqueAcrossClear) {
    const int32_t first = Load();
    loader.Clear();
    loader.Init(&assets, &render::RendererInterface::Get());
    const int32_t second = Load();
    EXPECT_NE(first, second);
    log::LogCapture capture;
    // infoRequests[0] is still the request made before Clear, so its answer is treated as
    // cancelled and only logs.
    assets.infoRequests[0].callback(ZebInfo({"a.zeb"}));  // the cleared request's late answer
    EXPECT_EQ(capture.Messages(log::LogLevel::Info),
              std::vector<std::string>{"ZEBImageLoader::OnAnimImageMASResponse: request was cancelled before server response."});
}

}  // namespace
}  // namespace talvo::viewer
