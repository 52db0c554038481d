// Media named by a document are found in the bundle's folders, in the asset registry, or (with a
// transport) at the media asset service, over the engine's real HTTP service.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json/reader.h>

#include "foundation/fs/FileSystem.h"
#include "foundation/http/HTTPService.h"
#include "foundation/log/LogCapture.h"
#include "foundation/scheduler/EngineScheduler.h"
#include "foundation/testing/TempFolder.h"
#include "mam/manager/MediaAssetManager.h"
#include "mam/service/MasClient.h"
#include "viewer/assets/http/HTTPHelpers.h"
#include "viewer/assets/paths/AssetPathGenerator.h"

namespace talvo {
namespace {

// A media asset service that reports every asked id as a ready 4x3 image with one file.
class ServiceTransport final : public IHTTPServiceBackend {
public:
    unsigned SendRequest(const HTTPRequest& request, HTTPCompletionCallback callback) override {
        requests.push_back(request);
        Json::Value body;
        Json::Reader().parse(request.GetBody(), body);
        std::string items;
        for (const Json::Value& id : body["ids"]) {
            if (!items.empty()) items += ",";
            items += R"({"mediaAssetId":")" + id.asString() +
                     R"(","zeb":{"status":{"state":"ready","percentage":100},"result":{"urls":["https://files.test/)" +
                     id.asString() + R"("],"dimensions":{"width":4,"height":3}}}})";
        }
        // The paging fields are fixed whatever the number of items.
        const std::string reply = R"({"firstIndex":0,"count":1,"totalCount":1,"items":[)" + items + "]}";
        // Ids count up from 1, so the first request gets 1.
        const unsigned id = ++lastId_;
        callback(id, HTTPResponse{std::vector<uint8_t>(reply.begin(), reply.end()), HTTPResponseCode::Ok});
        return id;
    }
    // Downloads never start and never call back.
    unsigned DownloadFile(const HTTPRequest&, const Path&, HTTPCompletionCallback) override { return 0; }
    void Cancel(unsigned) override {}
    bool IsOnline() override { return true; }

    std::vector<HTTPRequest> requests;

private:
    unsigned lastId_ = 0;
};

class MediaLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global HTTP service is saved here and restored in TearDown, after this test's
        // service has been shut down.
        previousService_ = GetHTTPService();
        http.Init(&scheduler);
        SetHTTPService(&http);
        // A real MasClient sends its requests through the global HTTP service to whatever backend
        // a test has swapped in.
        manager = mam::CreateMediaAssetManager(&scheduler, std::make_unique<mam::MasClient>("https://mas.test/api/v2/media/"));
        ASSERT_EQ(manager->Init(Path(Root::None, bundle.Path() + "/mediaAssets")), mam::ErrorCode::kNoError);
    }
    void TearDown() override {
        // The manager is shut down and destroyed before the HTTP service it sends through, and the
        // backend is cleared last.
        manager->Shutdown();
        manager.reset();
        http.Shutdown();
        SetHTTPService(previousService_);
        SwapHTTPServiceBackend(nullptr);
        scheduler.Shutdown();
    }

    // The callback runs only once the scheduler is flushed. nullopt means the callback never ran;
    // otherwise the results are moved out of the callback's list.
    std::optional<std::vector<mam::AssetInfoRequestResult>> Query(const std::vector<std::string>& ids) {
        std::optional<std::vector<mam::AssetInfoRequestResult>> got;
        manager->QueryAssetInfo(ids, [&](std::vector<mam::AssetInfoRequestResult>& results) { got = std::move(results); });
        scheduler.Flush();
        return got;
    }

    test::TempFolder bundle;
    EngineScheduler scheduler;
    HTTPService http;
    std::unique_ptr<mam::IMediaAssetManager> manager;

private:
    IHTTPService* previousService_ = nullptr;
};

TEST_F(MediaLookupTest, LocalMediaAreFoundInTheBundle) {
    // Both roots are the bundle folder. The image for asset "123" is expected at the fixed file
    // name written below, inside the bundle's images folder.
    const viewer::AssetPathGenerator paths(Path(Root::None, bundle.Path()), Path(Root::None, bundle.Path()));
    const viewer::MediaAsset photo("photo.jpg", "123", "", "");
    bundle.WriteFile("images/123-bca6c75b8315e4c9.jpg", "jpeg");
    EXPECT_TRUE(FileSystem::Get().Exists(paths.GetImagePath(photo)));
}

TEST_F(MediaLookupTest, ServiceAnswersAreFoundAgainInTheRegistry) {
    ServiceTransport transport;
    SwapHTTPServiceBackend(&transport);
    auto results = Query({"m1", "m2"});
    ASSERT_TRUE(results);
    ASSERT_EQ(transport.requests.size(), 1u);
    // The body is the ids array in asked order, followed by a newline.
    EXPECT_EQ(transport.requests[0].GetBody(), "{\"ids\":[\"m1\",\"m2\"]}\n");
    ASSERT_EQ(results->size(), 2u);
    for (const mam::AssetInfoRequestResult& result : *results) {
        EXPECT_EQ(result.status, mam::AssetStatus::ready) << result.maid;
        ASSERT_NE(result.assetInfo, nullptr);
        const auto& zeb = static_cast<const mam::ZEBAssetInfo&>(*result.assetInfo);
        EXPECT_EQ(zeb.fileInfoList[0].url, "https://files.test/" + result.maid);
        EXPECT_EQ(zeb.fileInfoList[0].localPath, Path(Root::None, bundle.Path() + "/mediaAssets/" + result.maid + "/0.zeb"));
    }

    // Without the service the registry still knows them.
    SwapHTTPServiceBackend(nullptr);
    // With no backend, "m2" is answered from the registry as ready with progress 1.0, and the
    // transport sees no new request.
    results = Query({"m2"});
    ASSERT_TRUE(results);
    EXPECT_EQ((*results)[0].status, mam::AssetStatus::ready);
    EXPECT_FLOAT_EQ((*results)[0].progress, 1.0f);
    EXPECT_EQ(transport.requests.size(), 1u);
}

// With no transport every request ends at once as a network failure, never as a success and
// never as worth retrying.
TEST_F(MediaLookupTest, WithoutATransportEveryRequestFailsAtOnce) {
    log::LogCapture capture;
    // The query still gets one result, marked as a network failure.
    auto results = Query({"m1"});
    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), 1u);
    EXPECT_EQ((*results)[0].status, mam::AssetStatus::errorNetworkCommunicationFailure);

    bool completed = false;
    viewer::DownloadItem item("k", "https://files.test/a", Path(Root::None, bundle.File("a.zeb")),
                              [&](unsigned, const viewer::DownloadItem&) { completed = true; });
    // A nonzero id comes back, but the completion runs only on the flush, with the item marked
    // failed and not retryable.
    EXPECT_NE(viewer::DownloadFile(item), 0u);
    scheduler.Flush();
    EXPECT_TRUE(completed);
    EXPECT_TRUE(item.failed);
    EXPECT_FALSE(item.retryable);
}

}  // namespace
}  // namespace talvo
