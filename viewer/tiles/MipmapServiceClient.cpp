/*
 * Sends one POST per GetCacheInfoAsync call to the search URL and sorts the answer into packaged
 * pyramids and misses. Each call lives in a shared Outstanding holding the still-unanswered
 * requests and the caller's callback. outstanding_ owns it while the request is in flight, and the
 * response callback reaches it only through a weak pointer. GetCacheInfo handles the response,
 * CreateResponse removes each correctly answered request from the set, and Finish turns what is
 * left into misses and runs the callback once.
 */
#include "viewer/tiles/MipmapServiceClient.h"

#include <algorithm>
#include <utility>

#include "foundation/config/EngineConfig.h"
#include "foundation/http/IHTTPService.h"
#include "foundation/log/Log.h"
#include "foundation/serial/JsonMember.h"
#include "foundation/serial/JsonText.h"
#include "foundation/url/URLCoding.h"
#include "viewer/tiles/CacheDataParser.h"
#include "viewer/tiles/MipmapServiceEvents.h"

namespace talvo::viewer {

using serial::JsonMember;

namespace {

constexpr const char* kSearchPath = "v1/mipmapcache/search/";
constexpr uint32_t kMipmapVersion = 1;

// How a "url" member shows in a log line whatever its type; arrays and objects show as nothing.
std::string UrlText(const Json::Value& url) {
    if (url.isString()) return UrlForLog(url.asString());
    // Numbers and booleans print as their JSON text, so a wrongly typed url still identifies the
    // item.
    if (url.isBool() || url.isNumeric()) return url.asString();
    return std::string();
}

}  // namespace

// finished stops a request id from being stored once Finish has run; requestId 0 means there is
// nothing to cancel.
struct MipmapServiceClient::Outstanding {
    MipmapServiceRequestSet unanswered;
    Callback callback;
    unsigned requestId = 0;
    bool finished = false;
};

size_t MipmapServiceRequest::Hash::operator()(const MipmapServiceRequest& request) const {
    // Only the URL is hashed, so the same image with and without make_pot shares a hash and is
    // told apart by operator==.
    uint32_t hash = 0x811c9dc5u;
    for (unsigned char byte : request.url) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return hash;
}

MipmapServiceClient::MipmapServiceClient() = default;

MipmapServiceClient::~MipmapServiceClient() {
    IHTTPService* http = GetHTTPService();
    for (const std::shared_ptr<Outstanding>& call : outstanding_) {
        // Dropping outstanding_ with the client then frees every Outstanding, so a response that
        // still arrives finds its weak pointer expired.
        if (http != nullptr && call->requestId != 0) http->CancelRequest(call->requestId);
    }
}

void MipmapServiceClient::SetBaseUrl(const std::string& baseUrl) {
    baseUrl_ = baseUrl;
    searchUrl_ = baseUrl + kSearchPath;
}

void MipmapServiceClient::ReadCsrfToken(const EngineConfig& config) {
    csrfToken_ = config.GetString(kMipmapServiceCsrfTokenKey).value_or(kDefaultMipmapServiceCsrfToken);
}

std::string MipmapServiceClient::MakeRequestBody(const std::vector<MipmapServiceRequest>& requests) {
    Json::Value body(Json::arrayValue);
    for (const MipmapServiceRequest& request : requests) {
        Json::Value item(Json::objectValue);
        item["url"] = request.url;
        item["make_pot"] = request.make_pot;
        item["mipmap_version"] = kMipmapVersion;
        body.append(std::move(item));
    }
    return serial::PrintJsonCompact(body) + "\n";
}

void MipmapServiceClient::GetCacheInfoAsync(const std::vector<MipmapServiceRequest>& requests, Callback callback) {
    if (requests.empty()) {
        // With nothing to ask, the callback runs at once with an empty response and ok true, and
        // no HTTP request is made.
        callback(MipmapServiceResponse(), true);
        return;
    }
    auto call = std::make_shared<Outstanding>();
    call->callback = std::move(callback);
    std::vector<MipmapServiceRequest> distinct;  // first appearance order
    for (const MipmapServiceRequest& request : requests) {
        // insert fails for a repeat, so each distinct request is sent once and ends once as
        // answered or missed, however often it was listed.
        if (call->unanswered.insert(request).second) distinct.push_back(request);
    }

    IHTTPService* http = GetHTTPService();
    if (http == nullptr) {
        // Nobody could ever answer: the images must not wait for ever.
        log::Warn("MipmapServiceClient::GetCacheInfoAsync: no HTTP service. Cache misses for every requested image.");
        Finish(*call, MipmapServiceResponse(), false);
        return;
    }
    const HTTPHeaders headers = {{"Content-Type", "application/json"},
                                 {"X-csrftoken", csrfToken_},
                                 {"Cookie", "csrftoken=" + csrfToken_}};
    // Stored before sending, so the call is owned even if the response arrives inside SendRequest.
    outstanding_.push_back(call);
    std::weak_ptr<Outstanding> weak = call;
    const unsigned id = http->SendRequest(
        HTTPRequest(searchUrl_, HTTPMethod::Post, headers, MakeRequestBody(distinct)),
        [this, weak](unsigned, HTTPResponse response) {
            // The client cancels what is outstanding when it goes, so a live call means a live client.
            if (std::shared_ptr<Outstanding> pending = weak.lock()) GetCacheInfo(pending, response);
        });
    // If the response came in during SendRequest, GetCacheInfo has already removed and finished
    // the call, so its id is not kept for cancelling.
    if (!call->finished) call->requestId = id;
}

void MipmapServiceClient::GetCacheInfo(const std::shared_ptr<Outstanding>& call, const HTTPResponse& response) {
    // Removed first: the call is answered now, and the destructor must not cancel it.
    std::erase(outstanding_, call);
    const std::string body(response.data.begin(), response.data.end());
    // A transport or status failure makes every request a miss with ok false and records an http
    // failure event.
    if (response.code != HTTPResponseCode::Ok) {
        log::Warn("MipmapServiceClient::GetCacheInfo: failed, HTTP error: %i. Cache misses for every requested image.",
                  static_cast<int32_t>(response.code));
        SendMipmapCacheFailure(searchUrl_, "http");
        Finish(*call, MipmapServiceResponse(), false);
        return;
    }
    Json::Value root;
    std::string error;
    if (!serial::ParseJsonStrict(body, root, error)) {
        log::Warn("MipmapServiceClient::GetCacheInfo: parsing json response failed.");
        SendMipmapCacheFailure(searchUrl_, "parse_json");
        Finish(*call, MipmapServiceResponse(), false);
        return;
    }
    MipmapServiceResponse result;
    // From here on ok is true even for a malformed answer: well-formed items are kept, the rest
    // become misses through Finish, and one protocol event covers the whole answer.
    if (!root.isArray()) {
        log::Warn("MipmapServiceClient CreateResponse: response json is not an array");
        SendMipmapCacheFailure(searchUrl_, "protocol");
    } else if (!CreateResponse(root, call->unanswered, result)) {
        SendMipmapCacheFailure(searchUrl_, "protocol");
    }
    Finish(*call, std::move(result), true);
}

void MipmapServiceClient::Finish(Outstanding& call, MipmapServiceResponse response, bool ok) {
    call.finished = true;
    // Whatever CreateResponse did not erase becomes a miss; on the failure paths that is every
    // distinct request.
    response.misses.assign(call.unanswered.begin(), call.unanswered.end());
    call.unanswered.clear();
    // Moved out first, so the callback runs at most once and the Outstanding no longer holds it
    // while it runs.
    Callback callback = std::move(call.callback);
    if (callback) callback(std::move(response), ok);
}

bool CreateResponse(const Json::Value& root, MipmapServiceRequestSet& unanswered, MipmapServiceResponse& response) {
    bool allValid = true;
    for (const Json::Value& item : root) {
        const Json::Value& key = JsonMember(item, "key_data");
        const Json::Value& url = JsonMember(key, "url");
        const Json::Value& flag = JsonMember(key, "make_pot");
        const Json::Value& version = JsonMember(key, "mipmap_version");
        const Json::Value& data = JsonMember(item, "data");
        if (!data.isObject() || !url.isString() || !flag.isBool() || !version.isUInt()) {
            log::Warn("MipmapServiceClient CreateResponse: invalid json for image: %s", UrlText(url));
            allValid = false;
            continue;
        }
        if (version.asUInt() != kMipmapVersion) {
            log::Warn("MipmapServiceClient CreateResponse: Unexpected mipmap version (%s) for image: %s",
                      version.asUInt(), UrlText(url));
            allValid = false;
            continue;
        }
        MipmapServiceRequest request{.url = url.asString(), .make_pot = flag.asBool()};
        // A request answered earlier in this answer was already erased, so a repeated item counts
        // as unexpected and adds no second pyramid.
        auto found = unanswered.find(request);
        if (found == unanswered.end()) {
            log::Warn("MipmapServiceClient CreateResponse: Skipping unexpected item in response: {%s, %s}",
                      UrlText(url), request.make_pot ? 1 : 0);
            allValid = false;
            continue;
        }
        PackagedMipmapData packaged;
        // A failed parse leaves the request in unanswered, so it becomes a miss.
        if (!CacheDataParser::Parse(data, request.url, request.make_pot, packaged)) {
            log::Warn("MipmapServiceClient CreateResponse: invalid response for image: %s", UrlText(url));
            allValid = false;
            continue;
        }
        response.packaged.push_back(std::move(packaged));
        unanswered.erase(found);
    }
    return allValid;
}

}  // namespace talvo::viewer
