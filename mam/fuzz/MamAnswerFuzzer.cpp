// libFuzzer target for the readers of outside media-asset text: the media asset service's reply
// (through the JSON response adapter and the client's schema checks and parser) and the two
// storage-model documents the asset registry reads back, and the Vimeo metadata reply. The first
// byte picks the reader; a document that reads must write and read again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log/Log.h"
#include "mam/info/StorageModel.h"
#include "mam/manager/MediaAssetManager.h"
#include "mam/service/MasClient.h"
#include "viewer/assets/http/HTTPHelpers.h"
#include "viewer/assets/urls/VimeoMetadata.h"

namespace {

using namespace talvo;

void ReadServiceReply(const std::string& body) {
    static const std::vector<std::string> kMaids = {"a", "b", "m1", "a", ""};
    viewer::JSONResponseCallback adapter([](unsigned, HTTPResponseCode status, Json::Value& document, bool parsed) {
        if (status != HTTPResponseCode::Ok || !parsed) return;
        std::vector<mam::AssetInfoRequestResult> results = mam::MasClient::ParseMasResponse(kMaids, document);
        if (results.size() != kMaids.size()) std::abort();
        for (mam::AssetInfoRequestResult& result : results) {
            mam::ResolveFilePaths(result.assetInfo.get(), Path(Root::Documents, "media"));
        }
    });
    adapter(1, HTTPResponse{std::vector<uint8_t>(body.begin(), body.end()), HTTPResponseCode::Ok});
}

void ReadDescription(const std::string& text) {
    std::unique_ptr<mam::AssetInfo> info;
    if (!mam::DeserializeFromString(text, info)) return;
    std::string written;
    std::unique_ptr<mam::AssetInfo> again;
    if (!mam::SerializeToString(*info, written) || !mam::DeserializeFromString(written, again)) std::abort();
    mam::ResolveFilePaths(again.get(), Path(Root::Documents, "media"));
}

void ReadResultList(const std::string& text) {
    std::vector<mam::AssetInfoRequestResult> results;
    if (!mam::DeserializeFromString(text, results)) return;
    std::string written;
    std::vector<mam::AssetInfoRequestResult> again;
    if (!mam::SerializeToString(results, written) || !mam::DeserializeFromString(written, again) ||
        again.size() != results.size()) {
        std::abort();
    }
}

void ReadVimeoReply(const std::string& body) {
    viewer::JSONResponseCallback adapter([](unsigned, HTTPResponseCode, Json::Value& document, bool parsed) {
        if (!parsed) return;
        (void)viewer::ReadVimeoThumbnailUrl(document);
    });
    adapter(1, HTTPResponse{std::vector<uint8_t>(body.begin(), body.end()), HTTPResponseCode::Ok});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0: ReadServiceReply(text); break;
        case 1: ReadDescription(text); break;
        case 2: ReadResultList(text); break;
        default: ReadVimeoReply(text); break;
    }
    return 0;
}
