#pragma once
// A media asset service client for tests: it records each batch and answers only when the test
// says so. Its state lives with the test, as the manager owns the client.

#include <memory>
#include <string>
#include <vector>

#include "mam/service/IMasClient.h"

namespace talvo::test {

struct FakeMasState {
    struct Request {
        std::vector<std::string> maids;
        mam::AssetInfoResultCallback callback;
    };
    std::vector<Request> requests;
    int inits = 0;
    int cancels = 0;

    // Calls the callback of request `index` with `results`.
    void Answer(std::size_t index, std::vector<mam::AssetInfoRequestResult> results) {
        requests.at(index).callback(results);
    }
};

class FakeMasClient final : public mam::IMasClient {
public:
    explicit FakeMasClient(FakeMasState& state) : state_(state) {}
    void Init() override { ++state_.inits; }
    void CancelAllRequests() override { ++state_.cancels; }
    unsigned RequestAssetInfo(const std::vector<std::string>& maids, mam::AssetInfoResultCallback callback) override {
        state_.requests.push_back({maids, std::move(callback)});
        return static_cast<unsigned>(state_.requests.size());
    }

private:
    FakeMasState& state_;
};

}  // namespace talvo::test
