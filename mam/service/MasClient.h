#pragma once
// The media asset service client over the engine's HTTP service: one POST of {"ids": [...]} to
// the service's /api/v2/media/ endpoint per batch; the JSON reply is checked against fixed
// schemas and turned into one result per requested id. Only the ZEB image record of each reported
// asset is read. Main thread only.

#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "foundation/http/HTTPResponse.h"
#include "mam/service/IMasClient.h"

namespace talvo::mam {

// One line of an object schema: a member name and the JSON type its value must convert to. A
// schema is an array of lines ending with a null name.
struct ObjectSchemaField {
    const char* name;
    Json::ValueType type;
};

// True when `object` (an object, or null) has every member of the schema, each convertible to
// its type; otherwise logs the first failing member and returns false. A value that is neither
// an object nor null matches no schema.
bool MatchObjectSchema(const Json::Value& object, const ObjectSchemaField* schema);

class MasClient final : public IMasClient {
public:
    // `serviceUrl` is the endpoint the batches are posted to.
    explicit MasClient(std::string serviceUrl = DefaultServiceUrl());
    // Forgets the pending ids without cancelling them; the owner cancels first.
    ~MasClient() override = default;
    MasClient(const MasClient&) = delete;
    MasClient& operator=(const MasClient&) = delete;

    // "https://<assets.hosts.media_asset_service>/api/v2/media/".
    static std::string DefaultServiceUrl();

    void Init() override {}
    void CancelAllRequests() override;
    // Without an HTTP service nothing is sent: the result is 0 and the callback never runs.
    unsigned RequestAssetInfo(const std::vector<std::string>& maids, AssetInfoResultCallback callback) override;

    std::size_t GetPendingRequestCount() const { return pendingRequests_.size(); }

    // The reply turned into one result per maid, in the order of `maids`.
    static std::vector<AssetInfoRequestResult> ParseMasResponse(const std::vector<std::string>& maids,
                                                                const Json::Value& reply);
    static bool ValidateZEBItemJson(const Json::Value& item);
    static AssetInfoRequestResult ParseZEBItem(const Json::Value& item, const std::string& maid);

private:
    void OnReply(unsigned requestId, const std::vector<std::string>& maids, const AssetInfoResultCallback& callback,
                 HTTPResponseCode status, const Json::Value& document, bool parsed);

    std::string serviceUrl_;
    std::set<unsigned> pendingRequests_;
};

}  // namespace talvo::mam
