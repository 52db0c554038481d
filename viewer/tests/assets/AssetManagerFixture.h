#pragma once
// An asset manager over a fake HTTP service, a fake media asset manager and a temporary media
// folder, with helpers to answer downloads and to watch what observers hear.

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "foundation/testing/TestJobSystem.h"
#include "mam/manager/IMediaAssetManager.h"
#include "viewer/assetmanager/AssetManager.h"
#include "viewer/assets/paths/AssetPathGenerator.h"
#include "viewer/assets/testing/FakeHTTPService.h"

namespace talvo::test {

// Records deferred questions; the test answers them.
class FakeMediaAssetManager final : public mam::IMediaAssetManager {
public:
    struct Question {
        std::vector<std::string> ids;
        mam::AssetInfoResultCallback callback;
    };

    mam::ErrorCode Init(const Path&) override { return mam::ErrorCode::kNoError; }
    void Shutdown() override {}
    const Path& GetAssetFolder() const override { return folder_; }
    void QueryAssetInfo(const std::vector<std::string>&, mam::AssetInfoResultCallback) override {}
    std::vector<std::string> GetAssetIds() override { return {}; }
    std::vector<std::unique_ptr<mam::AssetInfo>> GetAssetInfos(const std::string&) override { return {}; }
    void RequestAssetInfos(const std::vector<std::string>& ids, mam::AssetInfoResultCallback callback) override {
        deferred.push_back({ids, std::move(callback)});
    }
    void DispatchDeferredQueries() override {
        ++dispatches;
        for (Question& question : deferred) sent.push_back(std::move(question));
        deferred.clear();
    }
    bool SaveAssetRegistrySnapshot(const Path&) override { return false; }

    // Answers the oldest question sent with one result of `status` for its id.
    void AnswerFirst(mam::AssetStatus status) {
        ASSERT_FALSE(sent.empty());
        Question question = std::move(sent.front());
        sent.erase(sent.begin());
        std::vector<mam::AssetInfoRequestResult> results;
        results.emplace_back(question.ids.at(0), status, status == mam::AssetStatus::ready ? 1.0f : 0.5f, nullptr);
        question.callback(results);
    }

    std::vector<Question> deferred;
    std::vector<Question> sent;
    int dispatches = 0;

private:
    Path folder_{Root::None};
};

// What one observer heard: "null", "ready", "failed", once per call.
struct Heard {
    std::vector<std::string> calls;
    viewer::AssetObserver::Callback Record() {
        return [this](viewer::Asset* asset) {
            calls.push_back(asset == nullptr                       ? "null"
                            : asset->GetState() == viewer::AssetState::Ready ? "ready"
                                                                     : "failed");
        };
    }
};

class AssetManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        jobs.Start();
        Init({});
    }
    void TearDown() override {
        manager.Clear();
        Settle();
        jobs.Stop();
    }

    void Init(const viewer::AssetManagerSettings& settings) {
        manager.Clear();
        manager.Init(nullptr, &fonts, mam,
                     std::make_unique<viewer::AssetPathGenerator>(Path(Root::None, folder.Path() + "/media"),
                                                                  Path(Root::None, folder.Path() + "/shared")),
                     settings);
    }
    // Runs the main thread's side until the job system is idle.
    void Settle() { ASSERT_TRUE(jobs.Settle()); }
    static std::string Url(const std::string& name) { return "https://files.invalid/" + name; }
    Path Local(const std::string& name) const { return Path(Root::None, folder.File(name)); }

    // The outstanding download of `url`, 0 when there is none.
    unsigned DownloadOf(const std::string& url) const {
        for (const auto& [id, sent] : http.sent) {
            if (sent.request.GetUrl() == url) return id;
        }
        return 0;
    }
    std::vector<std::string> DownloadingUrls() const {
        std::vector<std::string> urls;
        for (const auto& [id, sent] : http.sent) urls.push_back(sent.request.GetUrl());
        return urls;
    }
    // Completes the download of `url`; a 200 reply puts a file in place as the service does.
    void Finish(const std::string& url, HTTPResponseCode status) {
        const unsigned id = DownloadOf(url);
        ASSERT_NE(id, 0u) << url;
        if (status == HTTPResponseCode::Ok) folder.WriteFile(http.sent.at(id).destination.GetString().substr(folder.Path().size() + 1), "x");
        http.Reply(id, status, "");
    }
    viewer::AssetObserver Request(const std::string& name, viewer::AssetKind kind, Heard& heard) {
        return manager.RequestAsset(name, Url(name), Local(name), kind, heard.Record());
    }

    TempFolder folder;
    testing::TestJobSystem jobs;
    FakeHTTPService http;
    FakeMediaAssetManager mam;
    viewer::FontRegistry fonts;
    viewer::AssetManager manager;
};

}  // namespace talvo::test
