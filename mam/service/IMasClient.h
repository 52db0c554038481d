#pragma once
// The client of the media asset service: asks about a batch of media asset ids in one request
// and answers with one result per id, in the order asked.

#include <functional>
#include <string>
#include <vector>

#include "mam/info/AssetInfo.h"

namespace talvo::mam {

using AssetInfoResultCallback = std::function<void(std::vector<AssetInfoRequestResult>&)>;

class IMasClient {
public:
    virtual ~IMasClient() = default;
    virtual void Init() = 0;
    // Cancels every request still waiting; their callbacks never run.
    virtual void CancelAllRequests() = 0;
    // Returns the HTTP request id. The callback runs once, later, on the main thread, unless the
    // request is cancelled or never completes; without an HTTP service it runs at once with every
    // id failed, and the id is 0.
    virtual unsigned RequestAssetInfo(const std::vector<std::string>& maids, AssetInfoResultCallback callback) = 0;
};

}  // namespace talvo::mam
