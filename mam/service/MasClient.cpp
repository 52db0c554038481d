/*
 * Turns each batch of media asset ids into one JSON POST, and each JSON reply into one result per
 * asked id. RequestAssetInfo sends the batch and records the request id in pendingRequests_. The
 * HTTP service later calls OnReply, which forgets the id and hands the callback either
 * ParseMasResponse's results or an all-failed list. ParseMasResponse checks the reply against the
 * fixed schemas below, then passes each item to ValidateZEBItemJson and ParseZEBItem. Numbers and
 * strings are read through optional-returning readers, so a value the schemas accept but that has
 * no float, int32 or string reading fails its item instead of the batch.
 */
#include "mam/service/MasClient.h"

#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "foundation/config/EngineConfig.h"
#include "foundation/http/IHTTPService.h"
#include "foundation/log/Log.h"
#include "foundation/serial/JsonText.h"
#include "viewer/assets/http/HTTPHelpers.h"
#include "viewer/assets/urls/AssetHosts.h"

namespace talvo::mam {
namespace {

// Each schema ends with a null name, where MatchObjectSchema stops. Types are checked with
// jsoncpp's isConvertibleTo: a present null passes every line, an int line also takes a real
// within int range (1.5 passes), and a string line also takes numbers and booleans.
constexpr ObjectSchemaField kResponseSchema[] = {{"firstIndex", Json::intValue},
                                                 {"count", Json::intValue},
                                                 {"totalCount", Json::intValue},
                                                 {"items", Json::arrayValue},
                                                 {nullptr, Json::nullValue}};
constexpr ObjectSchemaField kItemIdSchema[] = {{"mediaAssetId", Json::stringValue}, {nullptr, Json::nullValue}};
constexpr ObjectSchemaField kItemSchema[] = {
    {"zeb", Json::objectValue}, {"mediaAssetId", Json::stringValue}, {nullptr, Json::nullValue}};
// A zeb record only needs its status; its optional "result" is checked against kResultSchema only
// when present.
constexpr ObjectSchemaField kZebSchema[] = {{"status", Json::objectValue}, {nullptr, Json::nullValue}};
constexpr ObjectSchemaField kStatusSchema[] = {{"state", Json::stringValue}, {nullptr, Json::nullValue}};
constexpr ObjectSchemaField kResultSchema[] = {
    {"urls", Json::arrayValue}, {"dimensions", Json::objectValue}, {nullptr, Json::nullValue}};
// realValue lines accept any number, so a width of 1e300 passes here and is refused later by
// Int32Of.
constexpr ObjectSchemaField kDimensionsSchema[] = {
    {"width", Json::realValue}, {"height", Json::realValue}, {nullptr, Json::nullValue}};

// Members of objects only: jsoncpp refuses (by throwing) to index values of other kinds.
const Json::Value& MemberOf(const Json::Value& value, const char* key) {
    // A function-local static, so the returned reference stays valid after the call and callers
    // may keep it.
    static const Json::Value kNull;
    if (!value.isObject()) {
        return kNull;
    }
    // find returns null for a missing key; a missing member and a non-object both give kNull.
    const Json::Value* found = value.find(key, key + std::char_traits<char>::length(key));
    return found != nullptr ? *found : kNull;
}
bool HasMember(const Json::Value& value, const char* key) {
    return value.isObject() && value.isMember(key);
}

// Failures carry progress 0 and no asset description.
AssetInfoRequestResult Failure(const std::string& maid, AssetStatus status) {
    return AssetInfoRequestResult(maid, status, 0.0f, nullptr);
}

// One failure per entry, in order and with duplicates kept, so the list lines up with the ids
// asked.
std::vector<AssetInfoRequestResult> AllFailed(const std::vector<std::string>& maids) {
    std::vector<AssetInfoRequestResult> results;
    results.reserve(maids.size());
    for (const std::string& maid : maids) {
        results.push_back(Failure(maid, AssetStatus::errorNetworkCommunicationFailure));
    }
    return results;
}

// Numbers (and null or booleans, as the schemas allow) as the parser reads them; nothing for
// values that have no such reading.
std::optional<double> NumberOf(const Json::Value& value) {
    // A null member, which is also what MemberOf gives for an absent key, reads as 0: a missing
    // "percentage" gives progress 0.
    if (value.isNull()) return 0.0;
    if (value.isBool() || value.isNumeric()) return value.asDouble();
    return std::nullopt;
}
std::optional<float> FloatOf(const Json::Value& value) {
    std::optional<double> number = NumberOf(value);
    // NaN and magnitudes above the float maximum have no float reading; 1e300 is refused here
    // rather than becoming infinity.
    if (!number || std::isnan(*number) || std::fabs(*number) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(*number);
}
// Truncated toward zero.
std::optional<int32_t> Int32Of(const Json::Value& value) {
    std::optional<double> number = NumberOf(value);
    // The open bounds keep every value whose truncation fits int32: -2147483648.9 truncates to
    // -2147483648, 2147483648.0 is refused, and NaN fails both comparisons.
    if (!number || !(*number > -2147483649.0 && *number < 2147483648.0)) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*number);
}
std::optional<std::string> StringOf(const Json::Value& value) {
    // asString turns null into an empty string and numbers and booleans into their text; only
    // arrays and objects have no reading.
    if (value.isArray() || value.isObject()) return std::nullopt;
    return value.asString();
}

}  // namespace

bool MatchObjectSchema(const Json::Value& object, const ObjectSchemaField* schema) {
    // Null is let through so that a missing object (kNull from MemberOf) or a null reply fails on
    // its first field as a missing key; any other non-object is refused outright.
    if (!object.isObject() && !object.isNull()) {
        log::Error("MatchObjectSchema: value is not an object");
        return false;
    }
    // Stops at the first failing field, so only that field is logged.
    for (const ObjectSchemaField* field = schema; field->name != nullptr; ++field) {
        const bool present = HasMember(object, field->name);
        if (!present || !MemberOf(object, field->name).isConvertibleTo(field->type)) {
            log::Error("MatchObjectSchema: failed to match field: %s (%s)", field->name,
                       present ? "invalid key" : "missing key");
            return false;
        }
    }
    return true;
}

MasClient::MasClient(std::string serviceUrl) : serviceUrl_(std::move(serviceUrl)) {}

std::string MasClient::DefaultServiceUrl() {
    // The host is read from the engine configuration on each call; the constructor's default
    // argument calls this when no URL is given.
    return "https://" + viewer::AssetHosts::FromConfig(EngineConfig::Get()).mediaAssetServiceHost + "/api/v2/media/";
}

void MasClient::CancelAllRequests() {
    IHTTPService* service = GetHTTPService();
    // Without a service there is nothing to cancel, but the ids are still forgotten, so
    // GetPendingRequestCount returns 0.
    if (service != nullptr) {
        for (unsigned id : pendingRequests_) {
            service->CancelRequest(id);
        }
    }
    pendingRequests_.clear();
}

unsigned MasClient::RequestAssetInfo(const std::vector<std::string>& maids, AssetInfoResultCallback callback) {
    IHTTPService* service = GetHTTPService();
    if (service == nullptr) {
        log::Error("MasClient::RequestAssetInfo: no HTTP service");
        // The caller still hears of every id, as when the service itself refuses a request.
        std::vector<AssetInfoRequestResult> results = AllFailed(maids);
        if (callback) callback(results);
        // 0 marks that nothing was sent; no id is entered in pendingRequests_, and the callback
        // has already run.
        return 0;
    }
    Json::Value body(Json::objectValue);
    // The body keeps the order and duplicates of `maids`: for {"x"} it is {"ids":["x"]} followed
    // by a newline.
    Json::Value& ids = body["ids"] = Json::Value(Json::arrayValue);
    for (const std::string& maid : maids) {
        ids.append(maid);
    }
    HTTPRequest request(serviceUrl_, HTTPMethod::Post, HTTPHeaders{{"Content-Type", "application/json"}},
                        serial::PrintJsonCompact(body) + "\n");
    // The adapter keeps its own copies of `maids` and the callback for the later reply, and it
    // captures `this`, so the client must outlive every request it has not cancelled.
    viewer::JSONResponseCallback adapter(
        [this, maids, callback = std::move(callback)](unsigned requestId, HTTPResponseCode status,
                                                      Json::Value& document, bool parsed) {
            OnReply(requestId, maids, callback, status, document, parsed);
        });
    const unsigned requestId = service->SendRequest(request, adapter);
    // CancelAllRequests cancels exactly the ids in this set.
    pendingRequests_.insert(requestId);
    return requestId;
}

void MasClient::OnReply(unsigned requestId, const std::vector<std::string>& maids,
                        const AssetInfoResultCallback& callback, HTTPResponseCode status, const Json::Value& document,
                        bool parsed) {
    // The id is dropped before the callback runs, so a callback that reads GetPendingRequestCount
    // no longer counts this request.
    pendingRequests_.erase(requestId);
    std::vector<AssetInfoRequestResult> results;
    // A non-Ok status or a body that did not parse as JSON fails every id with the same log line,
    // whatever the body holds.
    if (status == HTTPResponseCode::Ok && parsed) {
        results = ParseMasResponse(maids, document);
    } else {
        log::Error("MasClient: Failed to parse MAS response");
        results = AllFailed(maids);
    }
    if (callback) {
        callback(results);
    }
}

std::vector<AssetInfoRequestResult> MasClient::ParseMasResponse(const std::vector<std::string>& maids,
                                                                const Json::Value& reply) {
    if (!MatchObjectSchema(reply, kResponseSchema)) {
        log::Error("MasClient: failed to parse response json");
        return AllFailed(maids);
    }
    // A multimap because a maid may be asked more than once: for {"a","b","a"} it holds a→0, a→2,
    // b→1.
    std::multimap<std::string, std::size_t> positions;
    for (std::size_t i = 0; i < maids.size(); ++i) {
        positions.emplace(maids[i], i);
    }
    // Every slot is overwritten below, either by an item's result or by the not-found pass.
    std::vector<AssetInfoRequestResult> results(maids.size());
    const Json::Value& items = MemberOf(reply, "items");
    for (Json::ArrayIndex k = 0; k < items.size(); ++k) {
        const Json::Value& item = items[k];
        // An element without a string-convertible id answers nothing; its maid, if asked, is
        // reported not found at the end.
        if (!MatchObjectSchema(item, kItemIdSchema)) {
            continue;
        }
        const std::string maid = MemberOf(item, "mediaAssetId").asString();
        // The result is built, and any parse errors logged, before the id is looked up, so an
        // element for an unasked id is still validated.
        const AssetInfoRequestResult result =
            ValidateZEBItemJson(item) ? ParseZEBItem(item, maid) : Failure(maid, AssetStatus::errorNetworkCommunicationFailure);
        auto [first, last] = positions.equal_range(maid);
        if (first == last) {
            continue;  // not asked for, or answered by an earlier element
        }
        for (auto it = first; it != last; ++it) {
            results[it->second] = result;
        }
        // Erasing makes the first element for a maid win: a later element with the same id finds
        // an empty range and is skipped.
        positions.erase(first, last);
    }
    // Whatever remains was asked but never answered.
    for (const auto& [maid, position] : positions) {
        results[position] = Failure(maid, AssetStatus::errorAssetNotFound);
    }
    return results;
}

bool MasClient::ValidateZEBItemJson(const Json::Value& item) {
    if (!MatchObjectSchema(item, kItemSchema)) return false;
    const Json::Value& zeb = MemberOf(item, "zeb");
    if (!MatchObjectSchema(zeb, kZebSchema)) return false;
    const Json::Value& status = MemberOf(zeb, "status");
    if (!MatchObjectSchema(status, kStatusSchema)) return false;
    // kNull when absent, so the ready branch below then finds no dimensions and fails with "width
    // (missing key)".
    const Json::Value& result = MemberOf(zeb, "result");
    if (HasMember(zeb, "result") && !MatchObjectSchema(result, kResultSchema)) return false;

    const Json::Value& state = MemberOf(status, "state");
    // A ready item must carry valid dimensions unless a non-null error_summary marks it failed, in
    // which case nothing more is needed.
    if (state == Json::Value("ready")) {
        if (!(HasMember(status, "error_summary") && !MemberOf(status, "error_summary").isNull())) {
            return MatchObjectSchema(MemberOf(result, "dimensions"), kDimensionsSchema);
        }
        return true;
    }
    if (state == Json::Value("inprogress")) {
        // An in-progress item with a numeric percentage passes without its dimensions being
        // checked; without one, dimensions are checked only when present.
        if (HasMember(status, "percentage") && MemberOf(status, "percentage").isConvertibleTo(Json::realValue)) {
            return true;
        }
        if (HasMember(result, "dimensions") && !MatchObjectSchema(MemberOf(result, "dimensions"), kDimensionsSchema)) {
            log::Error("MasClient::ValidateZEBItemJson: \"inprogress\" zeb item failed to validate");
            return false;
        }
    }
    // Any other state passes; ParseZEBItem turns it into a conversion failure.
    return true;
}

AssetInfoRequestResult MasClient::ParseZEBItem(const Json::Value& item, const std::string& maid) {
    const Json::Value& zeb = MemberOf(item, "zeb");
    const Json::Value& status = MemberOf(zeb, "status");
    // Values the validation let through but that have no reading make the element unusable.
    auto unreadable = [&maid](const char* what) {
        log::Error("MasClient::ParseZEBItem: unreadable %s for \"%s\"", what, maid);
        return Failure(maid, AssetStatus::errorNetworkCommunicationFailure);
    };

    // Read before the state, so an unreadable percentage fails the item whatever its state.
    std::optional<float> progress = FloatOf(MemberOf(status, "percentage"));
    if (!progress) return unreadable("percentage");
    std::optional<std::string> stateText = StringOf(MemberOf(status, "state"));
    if (!stateText) return unreadable("state");
    AssetStatus state = AssetStatus::errorAssetConversionFailed;
    // Only "ready" and "inprogress" are known; any other state keeps errorAssetConversionFailed
    // and resets progress, so "failed" with 70 gives progress 0.
    if (*stateText == "ready") {
        state = AssetStatus::ready;
    } else if (*stateText == "inprogress") {
        state = AssetStatus::processing;
    } else {
        progress = 0.0f;
    }

    // A null error_summary counts as absent. A present one wins over the state and keeps the
    // progress read above, e.g. 100 for a ready item reporting 100.
    if (HasMember(status, "error_summary") && !MemberOf(status, "error_summary").isNull()) {
        const Json::Value& summary = MemberOf(status, "error_summary");
        // A string, number or boolean summary is logged as its text, an array or object as compact
        // JSON.
        std::optional<std::string> text = StringOf(summary);
        log::Error("MasClient::ParseZEBItem: server side error for \"%s\": \"%s\"", maid,
                   viewer::TextForLog(text ? *text : serial::PrintJsonCompact(summary)));
        return AssetInfoRequestResult(maid, AssetStatus::errorAssetConversionFailed, *progress, nullptr);
    }
    if (state == AssetStatus::errorAssetConversionFailed) {
        return Failure(maid, AssetStatus::errorAssetConversionFailed);
    }

    const Json::Value& result = MemberOf(zeb, "result");
    // An item without dimensions, such as one still in progress, keeps its state and progress but
    // gets no description.
    if (!HasMember(result, "dimensions")) {
        return AssetInfoRequestResult(maid, state, *progress, nullptr);
    }
    const Json::Value& dimensions = MemberOf(result, "dimensions");
    // A null dimensions member reads as width and height 0.
    if (!dimensions.isObject() && !dimensions.isNull()) return unreadable("dimensions");
    // Int32Of truncates, so 1920.9 becomes 1920.
    std::optional<int32_t> width = Int32Of(MemberOf(dimensions, "width"));
    std::optional<int32_t> height = Int32Of(MemberOf(dimensions, "height"));
    if (!width || !height) return unreadable("dimensions");
    const Json::Value& urls = MemberOf(result, "urls");
    // A null urls member gives a description with no files.
    if (!urls.isArray() && !urls.isNull()) return unreadable("urls");

    auto info = std::make_unique<ZEBAssetInfo>();
    info->width = *width;
    info->height = *height;
    info->fileInfoList.reserve(urls.size());
    for (Json::ArrayIndex i = 0; i < urls.size(); ++i) {
        std::optional<std::string> url = StringOf(urls[i]);
        if (!url) return unreadable("urls");
        // Each file is named after the maid and its position in the list: maid "a" with two urls
        // gives "a/0.zeb" and "a/1.zeb".
        info->fileInfoList.push_back(
            FileInfo{.url = *url, .localPath = Path(Root::Default), .path = maid + "/" + std::to_string(i) + ".zeb"});
    }
    return AssetInfoRequestResult(maid, state, *progress, std::move(info));
}

}  // namespace talvo::mam
