/*
 * Checks the asset manager's entries. Requests with the same key share one asset, and local files
 * and final failures answer inside the request. Observers may release the asset or clear the
 * manager from their own callbacks. Releasing or clearing cancels downloads and deletes only files
 * that were downloaded. Each test starts downloads with Update and completes them through Finish
 * on the fake HTTP service.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "viewer/tests/assets/AssetManagerFixture.h"

namespace talvo::test {
namespace {

using viewer::AssetKind;
using viewer::AssetObserver;

TEST_F(AssetManagerTest, OneEntryPerKeySharedByItsRequesters) {
    Heard first, second;
    AssetObserver a = Request("a.png", AssetKind::Image, first);
    // Same key with a different URL, path and kind: the existing entry is returned unchanged.
    AssetObserver b = manager.RequestAsset("a.png", Url("other.png"), Local("other.png"), AssetKind::Font, second.Record());
    EXPECT_EQ(a.GetAsset(), b.GetAsset());
    EXPECT_EQ(manager.GetAssetCount(), 1);
    manager.Update(1.0);
    EXPECT_EQ(DownloadingUrls(), std::vector<std::string>{Url("a.png")});  // the second call's URL is ignored

    Finish(Url("a.png"), HTTPResponseCode::Ok);
    EXPECT_EQ(first.calls, std::vector<std::string>{"ready"});
    EXPECT_EQ(second.calls, std::vector<std::string>{"ready"});
    EXPECT_EQ(manager.GetPreparedCount(), 1);
    EXPECT_EQ(manager.GetDownloadsInFlight(), 0);
}

TEST_F(AssetManagerTest, LocalFileAndFailedEntriesAnswerInsideTheRequest) {
    folder.WriteFile("have.png", "x");
    Heard have;
    AssetObserver observer = Request("have.png", AssetKind::Image, have);
    EXPECT_EQ(have.calls, std::vector<std::string>{"ready"});
    EXPECT_EQ(manager.GetPreparedCount(), 1);

    Heard lost;
    AssetObserver first = Request("lost.png", AssetKind::Image, lost);
    manager.Update(1.0);
    Finish(Url("lost.png"), HTTPResponseCode::NotFound);
    EXPECT_EQ(lost.calls, std::vector<std::string>{"failed"});

    // A failed asset is final until its entry goes: no second download.
    Heard again;
    AssetObserver second = Request("lost.png", AssetKind::Image, again);
    EXPECT_EQ(again.calls, std::vector<std::string>{"failed"});
    manager.Update(2.0);
    EXPECT_TRUE(http.sent.empty());
}

TEST_F(AssetManagerTest, ReleasingInsideACallbackLetsTheOthersHearAndKeepsTheFile) {
    Heard before, after;
    AssetObserver first = Request("a.png", AssetKind::Image, before);
    // The releaser sits between two recording observers. It passes no URL or path because the key
    // already has an entry.
    AssetObserver releaser = manager.RequestAsset("a.png", "", Path(), AssetKind::Image,
                                                  [this](viewer::Asset* asset) { manager.ReleaseAsset(asset); });
    AssetObserver last = Request("a.png", AssetKind::Image, after);
    manager.Update(1.0);
    Finish(Url("a.png"), HTTPResponseCode::Ok);
    EXPECT_EQ(before.calls, std::vector<std::string>{"ready"});
    EXPECT_EQ(after.calls, std::vector<std::string>{"ready"});
    // The release inside the callback removed the entry and detached first, yet both recorders
    // still heard ready.
    EXPECT_EQ(manager.GetAssetCount(), 0);
    EXPECT_EQ(manager.GetPreparedCount(), 0);
    EXPECT_EQ(first.GetAsset(), nullptr);
    // Settle lets any file work started by the release finish before the file is checked.
    Settle();
    EXPECT_TRUE(std::filesystem::exists(folder.File("a.png")));
}

TEST_F(AssetManagerTest, ReleasingAQueuedOrDownloadingAssetFreesItsPlace) {
    std::vector<Heard> heard(7);
    std::vector<AssetObserver> observers;
    for (int i = 0; i < 7; ++i) {
        observers.push_back(Request("f" + std::to_string(i), AssetKind::Image, heard[i]));
    }
    manager.Update(1.0);
    // Seven requests and six slots leave one image queued; the test finds which one rather than
    // assuming it.
    ASSERT_EQ(http.sent.size(), 6u);
    std::string queued;
    for (int i = 0; i < 7; ++i) {
        if (DownloadOf(Url("f" + std::to_string(i))) == 0) queued = "f" + std::to_string(i);
    }
    ASSERT_FALSE(queued.empty());
    // Any started image other than the queued one serves as the downloading case.
    const std::string downloading = queued == "f0" ? "f1" : "f0";
    const unsigned downloadingId = DownloadOf(Url(downloading));

    // queued[1] - '0' turns a one-digit name such as f6 into its index 6.
    manager.ReleaseAsset(observers[queued[1] - '0'].GetAsset());
    manager.ReleaseAsset(observers[downloading[1] - '0'].GetAsset());
    // Only the started download is cancelled with the service; the queued one simply leaves the
    // queue.
    EXPECT_EQ(http.cancelled, std::vector<unsigned>{downloadingId});
    EXPECT_EQ(manager.GetDownloadsInFlight(), 5);
    EXPECT_EQ(manager.GetAssetCount(), 5);
    manager.Update(2.0);
    EXPECT_EQ(http.sent.size(), 5u);  // the released queued asset never starts
    EXPECT_EQ(DownloadOf(Url(queued)), 0u);
}

// Files that came with the bundle belong to the presentation; only downloads into the cache go.
TEST_F(AssetManagerTest, ReleasingAPreparedAssetDeletesOnlyWhatWasDownloaded) {
    folder.WriteFile("bundle.png", "x");
    Heard bundle, fetched;
    AssetObserver fromBundle = Request("bundle.png", AssetKind::Image, bundle);
    AssetObserver downloaded = Request("fetched.png", AssetKind::Image, fetched);
    manager.Update(1.0);
    Finish(Url("fetched.png"), HTTPResponseCode::Ok);
    ASSERT_EQ(manager.GetPreparedCount(), 2);

    manager.ReleaseAsset(fromBundle.GetAsset());
    manager.ReleaseAsset(downloaded.GetAsset());
    EXPECT_EQ(manager.GetPreparedCount(), 0);
    EXPECT_EQ(manager.GetAssetCount(), 0);
    Settle();
    EXPECT_TRUE(std::filesystem::exists(folder.File("bundle.png")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("fetched.png")));
}

TEST_F(AssetManagerTest, ClearDetachesEveryObserverAndCancelsDownloads) {
    folder.WriteFile("have.png", "x");
    Heard have, pending;
    AssetObserver ready = Request("have.png", AssetKind::Image, have);
    AssetObserver waiting = Request("wait.png", AssetKind::Image, pending);
    manager.Update(1.0);
    const unsigned id = DownloadOf(Url("wait.png"));
    ASSERT_NE(id, 0u);

    // Clear detaches both observers and cancels the open download without calling the pending
    // observer.
    manager.Clear();
    EXPECT_EQ(ready.GetAsset(), nullptr);
    EXPECT_EQ(waiting.GetAsset(), nullptr);
    EXPECT_EQ(http.cancelled, std::vector<unsigned>{id});
    EXPECT_EQ(manager.GetAssetCount(), 0);
    EXPECT_EQ(manager.GetDownloadsInFlight(), 0);
    EXPECT_TRUE(pending.calls.empty());
    // An observer may clear the document from its own callback.
    Init({});
    // Clearing from inside the callback must leave no entry behind.
    AssetObserver clearer = manager.RequestAsset("x", Url("x"), Local("x"), AssetKind::Image, [this](viewer::Asset*) {
        manager.Clear();
    });
    manager.Update(1.0);
    Finish(Url("x"), HTTPResponseCode::Ok);
    EXPECT_EQ(manager.GetAssetCount(), 0);
}

}  // namespace
}  // namespace talvo::test
