/*
 * Runs a MediaAssetManager against a FakeMasClient and reads the service traffic back from the
 * fixture's `mas`: the ids sent in `mas.requests`, and the `inits` and `cancels` counts. A test
 * answers a chosen request by index with `mas.Answer`. `Query` records what each callback received
 * as short text in its own `answers` slot, and `Store` uses it to put one ready id into the
 * registry. Answers that involve the service arrive inside `mas.Answer`. Answers taken only from
 * the registry, or for an empty list, arrive only after `scheduler.Flush()`. TearDown shuts down
 * the manager before the scheduler.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/scheduler/EngineScheduler.h"
#include "foundation/testing/LogLines.h"
#include "foundation/testing/TempFolder.h"
#include "mam/manager/MediaAssetManager.h"
#include "mam/testing/FakeMasClient.h"
#include "mam/tests/RegistryFiles.h"

namespace talvo::mam {
namespace {

using log::LogCapture;
using log::LogLevel;
using test::ExpectLines;

// Height is fixed at 1 and there is one file with the relative path "<maid>/0.zeb". The manager is
// expected to fill in its `localPath` under the media folder, as the `Local(...)` expectations
// show.
std::unique_ptr<ZEBAssetInfo> Zeb(const std::string& maid, int32_t width) {
    auto info = std::make_unique<ZEBAssetInfo>();
    info->width = width;
    info->height = 1;
    info->fileInfoList.push_back({.url = "http://h/" + maid, .path = maid + "/0.zeb"});
    return info;
}

// "maid:status[:width][@localPath]" per result.
std::vector<std::string> Describe(const std::vector<AssetInfoRequestResult>& results) {
    std::vector<std::string> out;
    for (const AssetInfoRequestResult& r : results) {
        // The status is printed as its integer value; the expectations below read ready as 0,
        // processing as 1, not found as 2, conversion failed as 3, and an unreadable stored row as
        // 4.
        std::string text = r.maid + ":" + std::to_string(static_cast<int32_t>(r.status));
        if (r.assetInfo) {
            // Assumes every info returned here is a ZEB info with at least one file, which `Zeb`
            // always builds.
            const auto& zeb = static_cast<const ZEBAssetInfo&>(*r.assetInfo);
            text += ":" + std::to_string(zeb.width) + "@" + zeb.fileInfoList[0].localPath.GetString();
        }
        out.push_back(text);
    }
    return out;
}

class MediaAssetManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake client is built over `mas`, so the tests can see each request the manager sends
        // and answer it.
        manager = std::make_unique<MediaAssetManager>(&scheduler, std::make_unique<test::FakeMasClient>(mas));
        // The registry lives in `<temp>/media`. If Init fails, this ASSERT stops the test before
        // its body runs.
        ASSERT_EQ(manager->Init(Folder()), ErrorCode::kNoError);
    }
    void TearDown() override {
        // `manager` is null when a test has already destroyed it. Otherwise it is shut down while
        // the scheduler still runs, and the scheduler goes down last.
        if (manager) manager->Shutdown();
        scheduler.Shutdown();
    }

    // For example, `Folder("other")` gives `<temp>/other` with Root::None, and the default gives
    // the `<temp>/media` folder used by SetUp.
    Path Folder(const std::string& name = "media") const { return Path(Root::None, folder.Path() + "/" + name); }
    // For example, `Local("a/0.zeb")` is `<temp>/media/a/0.zeb`, the local path expected for maid
    // "a" after Init on the default folder.
    std::string Local(const std::string& relative) const { return folder.Path() + "/media/" + relative; }

    // Queries `ids`; the list the callback got, once the scheduler has run.
    std::optional<std::vector<std::string>>* Query(const std::vector<std::string>& ids) {
        // A std::list keeps earlier slots at fixed addresses while later queries add new ones, so
        // every returned pointer stays valid for the whole test.
        answers.emplace_back();
        auto* slot = &answers.back();
        // The callback writes through the slot pointer, and the EXPECT reports a second delivery
        // for the same query.
        manager->QueryAssetInfo(ids, [slot](std::vector<AssetInfoRequestResult>& results) {
            EXPECT_FALSE(slot->has_value()) << "called twice";
            *slot = Describe(results);
        });
        return slot;
    }
    void Store(const std::string& maid, int32_t width) {
        // This must be the first query for `maid`; only then does it produce a new service
        // request, which is the last one in `mas.requests`.
        auto* answer = Query({maid});
        std::vector<AssetInfoRequestResult> results;
        results.emplace_back(maid, AssetStatus::ready, 1.0f, Zeb(maid, width));
        mas.Answer(mas.requests.size() - 1, std::move(results));
        // The single ready result must reach the callback inside `Answer`, with no flush.
        ASSERT_TRUE(answer->has_value());
    }

    test::TempFolder folder;
    EngineScheduler scheduler;
    test::FakeMasState mas;
    std::unique_ptr<MediaAssetManager> manager;
    std::list<std::optional<std::vector<std::string>>> answers;
};

TEST_F(MediaAssetManagerTest, EmptyQueryIsAnsweredAfterTheCall) {
    // Even an empty id list is not answered inside `QueryAssetInfo`; the answer waits for the
    // scheduler.
    auto* answer = Query({});
    EXPECT_FALSE(answer->has_value());
    scheduler.Flush();
    ASSERT_TRUE(answer->has_value());
    EXPECT_TRUE((*answer)->empty());
    EXPECT_TRUE(mas.requests.empty());
    // The one init comes from SetUp; an empty query sends nothing.
    EXPECT_EQ(mas.inits, 1);
}

TEST_F(MediaAssetManagerTest, MissingIdsGoToTheServiceOnceAndReadyOnesAreStored) {
    // Duplicate ids are sent to the service as asked, "a" twice included.
    auto* answer = Query({"a", "b", "c", "a"});
    ASSERT_EQ(mas.requests.size(), 1u);
    EXPECT_EQ(mas.requests[0].maids, (std::vector<std::string>{"a", "b", "c", "a"}));
    std::vector<AssetInfoRequestResult> results;
    results.emplace_back("a", AssetStatus::ready, 1.0f, Zeb("a", 10));
    results.emplace_back("b", AssetStatus::processing, 0.5f, nullptr);
    results.emplace_back("c", AssetStatus::errorAssetNotFound, 0.0f, nullptr);
    results.emplace_back("a", AssetStatus::ready, 1.0f, Zeb("a", 10));
    mas.Answer(0, std::move(results));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, (std::vector<std::string>{"a:0:10@" + Local("a/0.zeb"), "b:1", "c:2", "a:0:10@" + Local("a/0.zeb")}));
    // Only the ready id is stored, and only once although it came back twice; processing and error
    // results are not kept.
    EXPECT_EQ(manager->GetAssetIds(), std::vector<std::string>{"a"});

    // Now "a" comes from the registry, interleaved with what the service says of "b".
    answer = Query({"b", "a"});
    ASSERT_EQ(mas.requests.size(), 2u);
    EXPECT_EQ(mas.requests[1].maids, std::vector<std::string>{"b"});
    results.clear();
    results.emplace_back("b", AssetStatus::errorAssetConversionFailed, 0.0f, nullptr);
    mas.Answer(1, std::move(results));
    EXPECT_EQ(**answer, (std::vector<std::string>{"b:3", "a:0:10@" + Local("a/0.zeb")}));

    // Every id is already stored, so no request is sent and the answer waits for a flush; the
    // duplicate gets its own copy.
    answer = Query({"a", "a"});
    EXPECT_EQ(mas.requests.size(), 2u);
    scheduler.Flush();
    EXPECT_EQ(**answer, (std::vector<std::string>{"a:0:10@" + Local("a/0.zeb"), "a:0:10@" + Local("a/0.zeb")}));
    ASSERT_EQ(manager->GetAssetInfos("a").size(), 1u);
    EXPECT_TRUE(manager->GetAssetInfos("zzz").empty());
}

TEST_F(MediaAssetManagerTest, WrongNumberOfResultsGivesAnEmptyList) {
    // One result for two ids leads to an error log, an empty list for the callback, and nothing
    // stored, not even the ready "a".
    auto* answer = Query({"a", "b"});
    std::vector<AssetInfoRequestResult> results;
    results.emplace_back("a", AssetStatus::ready, 1.0f, Zeb("a", 1));
    LogCapture capture;
    mas.Answer(0, std::move(results));
    ExpectLines(capture.Messages(LogLevel::Error), {"MediaAssetManager: unexpected number of results: 1/2."});
    ASSERT_TRUE(answer->has_value());
    EXPECT_TRUE((*answer)->empty());
    EXPECT_TRUE(manager->GetAssetIds().empty());
}

TEST_F(MediaAssetManagerTest, UnreadableRowsAndPathsThatWouldLeaveTheFolder) {
    Store("good", 1);
    // The row is added behind the manager's back, with an info text that does not parse, so
    // querying "bad" gives status 4.
    ASSERT_EQ(test::RunSql(Local("assetRegistry.db"), "INSERT INTO maid_to_info VALUES('bad', 'ZEBAssetInfo', 'x')"), "");
    const std::string hostile = "../../outside";
    Store(hostile, 2);
    LogCapture capture;
    auto* answer = Query({"bad", hostile, "good"});
    scheduler.Flush();
    ASSERT_TRUE(answer->has_value());
    ASSERT_EQ((*answer)->size(), 3u);
    EXPECT_EQ((**answer)[0], "bad:4");
    EXPECT_EQ((**answer)[2], "good:0:1@" + Local("good/0.zeb"));
    // The stored name is kept; its local file is one hashed name inside the folder.
    const std::string resolved = (**answer)[1].substr((**answer)[1].find('@') + 1);
    // `rfind(prefix, 0) == 0` is a prefix test: the resolved path starts with the media folder and
    // has no ".." after it.
    EXPECT_EQ(resolved.rfind(Local(""), 0), 0u) << resolved;
    EXPECT_EQ(resolved.find("..", Local("").size()), std::string::npos) << resolved;
    EXPECT_TRUE(capture.Contains(LogLevel::Warn, "ResolveFilePaths: file name \"../../outside/0.zeb\""));
}

TEST_F(MediaAssetManagerTest, PathsFollowTheFolderOfTheLatestInit) {
    Store("a", 1);
    manager->Shutdown();
    // After Shutdown the folder is copied, so the registry under "other" already holds "a".
    std::filesystem::copy(folder.Path() + "/media", folder.Path() + "/other");
    ASSERT_EQ(manager->Init(Folder("other")), ErrorCode::kNoError);
    std::vector<std::unique_ptr<AssetInfo>> infos = manager->GetAssetInfos("a");
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(static_cast<ZEBAssetInfo&>(*infos[0]).fileInfoList[0].localPath,
              Path(Root::None, folder.Path() + "/other/a/0.zeb"));
}

TEST_F(MediaAssetManagerTest, FailedInitKeepsTheFolder) {
    // A separate manager keeps the fixture's manager and folder out of this test; it shares the
    // same fake service state.
    auto other = std::make_unique<MediaAssetManager>(&scheduler, std::make_unique<test::FakeMasClient>(mas));
    folder.WriteFile("foreign/assetRegistry.db", std::string(4096, 'x'));  // no database at all
    EXPECT_EQ(other->Init(Folder("foreign")), ErrorCode::kDBInvalidApplicationID);
    // After the failed Init the asset folder is still the default `Path(Root::Default)`, not
    // "foreign".
    EXPECT_EQ(other->GetAssetFolder(), Path(Root::Default));
    other->Shutdown();
    EXPECT_EQ(other->Init(Folder("fresh")), ErrorCode::kNoError);
    EXPECT_EQ(other->GetAssetFolder(), Folder("fresh"));
    other->Shutdown();
}

TEST_F(MediaAssetManagerTest, Snapshots) {
    Store("a", 1);
    LogCapture capture;
    const Path copy(Root::None, folder.File("copy.db"));
    EXPECT_TRUE(manager->SaveAssetRegistrySnapshot(copy));
    // The snapshot is a readable SQLite file holding the stored row.
    EXPECT_EQ(test::RunSql(copy.GetString(), "SELECT maid FROM maid_to_info"), "a");

    const Path nowhere(Root::None, folder.File("no/such/folder/copy.db"));
    EXPECT_FALSE(manager->SaveAssetRegistrySnapshot(nowhere));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "MediaAssetManager::SaveAssetRegistrySnapshot: Failed to copy"));
    // A failed copy leaves the live registry usable.
    EXPECT_EQ(manager->GetAssetIds(), std::vector<std::string>{"a"});  // still open

    // A registry file spoiled behind the manager's back cannot be opened again: not a success.
    capture.Clear();
    folder.WriteFile("media/assetRegistry.db", std::string(4096, 'x'));
    // Saving reopens the registry, so a registry file spoiled on disk turns the save into a
    // failure and logs the reopen error.
    EXPECT_FALSE(manager->SaveAssetRegistrySnapshot(Path(Root::None, folder.File("copy2.db"))));
    EXPECT_TRUE(capture.Contains(LogLevel::Error,
                                 "MediaAssetManager::SaveAssetRegistrySnapshot: Failed to reopen the registry in "));
}

// Without Shutdown the destructor still cancels the service requests (whose answers would reach
// a deleted manager) and closes the registry (LeakSanitizer reports an unclosed connection).
TEST_F(MediaAssetManagerTest, DestructorCancelsAndClosesWithoutShutdown) {
    // The request for "x" is never answered, so it is still pending when the manager is destroyed.
    Query({"x"});
    ASSERT_EQ(mas.requests.size(), 1u);
    const int cancelsBefore = mas.cancels;
    manager.reset();
    EXPECT_EQ(mas.cancels, cancelsBefore + 1);
}

TEST_F(MediaAssetManagerTest, ShutdownCancelsAndCloses) {
    LogCapture capture;
    manager->Shutdown();
    // Shutdown cancels once even though nothing is pending.
    EXPECT_EQ(mas.cancels, 1);
    EXPECT_TRUE(capture.Contains(LogLevel::Info, "MediaAssetManager::Shutdown()"));
    capture.Clear();
    EXPECT_TRUE(manager->GetAssetIds().empty());
    // Reads after Shutdown fail inside the registry and log, which shows the registry was closed.
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "SQLiteAssetRegistry::GetAssetIds: sqlite3_exec failed"));
}

TEST(MediaAssetManagerErrors, Names) {
    EXPECT_STREQ(ErrorCodeToString(ErrorCode::kNoError), "kNoError");
    EXPECT_STREQ(ErrorCodeToString(ErrorCode::kDBInvalidVersion), "kDBInvalidVersion");
    EXPECT_STREQ(ErrorCodeToString(ErrorCode::kDBLocked), "kDBLocked");
    // A cast value with no name maps to the empty string rather than failing.
    EXPECT_STREQ(ErrorCodeToString(static_cast<ErrorCode>(5)), "");
    EXPECT_EQ(GetComponentVersion(), 1);
}

// ---- deferred queries

TEST_F(MediaAssetManagerTest, DeferredQueriesGoOutAsOneBatch) {
    // Dispatching with nothing deferred sends no request.
    manager->DispatchDeferredQueries();
    EXPECT_TRUE(mas.requests.empty());

    std::vector<std::vector<std::string>> delivered;
    auto record = [&](std::vector<AssetInfoRequestResult>& results) { delivered.push_back(Describe(results)); };
    // `RequestAssetInfos` only records the ids and callbacks; nothing goes out until
    // `DispatchDeferredQueries`. Ids repeated within and across calls are merged into one batch.
    manager->RequestAssetInfos({"a", "b"}, record);
    manager->RequestAssetInfos({"b", "b", "c"}, record);
    manager->RequestAssetInfos({}, record);
    // A null callback is accepted; its ids still join the batch, but nothing is delivered for it.
    manager->RequestAssetInfos({"c"}, nullptr);
    EXPECT_TRUE(mas.requests.empty());
    manager->DispatchDeferredQueries();
    ASSERT_EQ(mas.requests.size(), 1u);
    std::vector<std::string> sent = mas.requests[0].maids;
    // The batch order is not fixed, so it is sorted before comparing.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"a", "b", "c"}));

    // Deferred while the batch is out: the next batch.
    manager->RequestAssetInfos({"d"}, record);
    std::vector<AssetInfoRequestResult> results;
    for (const std::string& maid : mas.requests[0].maids) {
        results.emplace_back(maid, maid == "b" ? AssetStatus::processing : AssetStatus::errorAssetNotFound, 0.0f, nullptr);
    }
    mas.Answer(0, std::move(results));
    // Each callback gets one result per id it asked for, in its own order and with its duplicates
    // repeated. The empty request gets an empty list, and the null callback gets nothing.
    EXPECT_EQ(delivered, (std::vector<std::vector<std::string>>{{"a:2", "b:1"}, {"b:1", "b:1", "c:2"}, {}}));
    manager->DispatchDeferredQueries();
    ASSERT_EQ(mas.requests.size(), 2u);
    EXPECT_EQ(mas.requests[1].maids, std::vector<std::string>{"d"});
}

// An answer of the wrong size reaches the batch as an empty list; every waiting query still gets
// one result per id instead of reading past that list.
TEST_F(MediaAssetManagerTest, DeferredQueriesSurviveAnEmptyBatchAnswer) {
    std::vector<std::vector<std::string>> delivered;
    manager->RequestAssetInfos({"a", "b"}, [&](std::vector<AssetInfoRequestResult>& results) {
        delivered.push_back(Describe(results));
    });
    manager->DispatchDeferredQueries();
    LogCapture capture;
    // The list is empty although two ids were asked.
    mas.Answer(0, {});
    EXPECT_EQ(delivered, (std::vector<std::vector<std::string>>{{"a:4", "b:4"}}));
}

}  // namespace
}  // namespace talvo::mam
