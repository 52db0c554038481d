#pragma once
// Asks the mipmap cache service, in one HTTP request, which of a list of images it holds as
// ready-made tile pyramids. Every failure (transport, status, body, a malformed or unexpected item)
// ends in misses, never in an error: the caller then makes the pyramid itself. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <json/value.h>

#include "viewer/tiles/PackagedMipmapData.h"

namespace talvo {
class EngineConfig;
struct HTTPResponse;
}  // namespace talvo

namespace talvo::viewer {

struct MipmapServiceRequest {
    std::string url;        // the original image
    bool make_pot = false;  // ask for power-of-two sized levels

    bool operator==(const MipmapServiceRequest&) const = default;
    // 32-bit FNV-1a over the URL bytes.
    struct Hash {
        size_t operator()(const MipmapServiceRequest& request) const;
    };
};

using MipmapServiceRequestSet = std::unordered_set<MipmapServiceRequest, MipmapServiceRequest::Hash>;

struct MipmapServiceResponse {
    std::vector<PackagedMipmapData> packaged;   // correctly answered requests, in the answer's order
    std::vector<MipmapServiceRequest> misses;   // every distinct request without a correct answer
};

// The token the service expects in its CSRF header and cookie unless configured otherwise.
inline constexpr const char* kDefaultMipmapServiceCsrfToken = "QuillPaperMosaicLanternBird";
// Configuration key of the token.
inline constexpr const char* kMipmapServiceCsrfTokenKey = "viewer.assets.mipmap_service_csrf_token";

class MipmapServiceClient {
public:
    // `ok`: the service answered 200 with JSON (also true for an empty request list).
    using Callback = std::function<void(MipmapServiceResponse response, bool ok)>;

    MipmapServiceClient();
    // Cancels the requests still outstanding: their callbacks are never called.
    ~MipmapServiceClient();
    MipmapServiceClient(const MipmapServiceClient&) = delete;
    MipmapServiceClient& operator=(const MipmapServiceClient&) = delete;

    // The search path is appended directly, so the base URL ends with "/".
    void SetBaseUrl(const std::string& baseUrl);
    // Sent with every request and never logged.
    void SetCsrfToken(const std::string& token) { csrfToken_ = token; }
    // The token of `kMipmapServiceCsrfTokenKey`, else the default.
    void ReadCsrfToken(const EngineConfig& config);
    const std::string& GetBaseUrl() const { return baseUrl_; }
    const std::string& GetSearchUrl() const { return searchUrl_; }

    // One request for all distinct entries; the callback runs once, on the main thread (at once for
    // an empty list, and when there is no HTTP service).
    void GetCacheInfoAsync(const std::vector<MipmapServiceRequest>& requests, Callback callback);

    // The request body: a compact JSON array, one object per request in the given order, ending in
    // a line feed.
    static std::string MakeRequestBody(const std::vector<MipmapServiceRequest>& requests);

private:
    struct Outstanding;

    void GetCacheInfo(const std::shared_ptr<Outstanding>& call, const HTTPResponse& response);
    // Hands every request still unanswered to the callback as a miss.
    static void Finish(Outstanding& call, MipmapServiceResponse response, bool ok);

    std::string baseUrl_;
    std::string searchUrl_;
    std::string csrfToken_ = kDefaultMipmapServiceCsrfToken;
    std::vector<std::shared_ptr<Outstanding>> outstanding_;
};

// Reads the items of a service answer into `response`, removing each correctly answered request
// from `unanswered`; returns false when any item was faulty (each logged at WARN).
bool CreateResponse(const Json::Value& root, MipmapServiceRequestSet& unanswered, MipmapServiceResponse& response);

}  // namespace talvo::viewer
