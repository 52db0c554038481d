#pragma once
// A media asset manager for presentations whose media are all local: nobody is asked about assets.

#include <memory>
#include <string>
#include <vector>

#include "mam/manager/IMediaAssetManager.h"

namespace talvo::viewer::testing {

class NoMediaAssets final : public mam::IMediaAssetManager {
public:
    mam::ErrorCode Init(const Path&) override { return {}; }
    void Shutdown() override {}
    const Path& GetAssetFolder() const override { return folder_; }
    void QueryAssetInfo(const std::vector<std::string>&, mam::AssetInfoResultCallback) override {}
    std::vector<std::string> GetAssetIds() override { return {}; }
    std::vector<std::unique_ptr<mam::AssetInfo>> GetAssetInfos(const std::string&) override { return {}; }
    // Questions are remembered and never answered.
    void RequestAssetInfos(const std::vector<std::string>& ids, mam::AssetInfoResultCallback) override {
        asked.insert(asked.end(), ids.begin(), ids.end());
    }
    void DispatchDeferredQueries() override {}
    bool SaveAssetRegistrySnapshot(const Path&) override { return false; }

    std::vector<std::string> asked;

private:
    Path folder_{Root::None};
};

}  // namespace talvo::viewer::testing
