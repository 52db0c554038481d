#pragma once
// Small pieces between the asset code and the engine's HTTP service: a callback adapter that
// hands over a parsed JSON reply, the download of one file for a DownloadItem, and a handle that
// cancels its request when dropped. Everything runs on the main thread.

#include <cstddef>
#include <functional>
#include <string>

#include <json/value.h>

#include "foundation/http/HTTPResponse.h"
#include "foundation/path/Path.h"

namespace talvo::viewer {

// 500 to 504, 511 and 999 (no reply): worth trying again.
bool IsRetryableHTTPStatus(unsigned status);

// At most `limit` bytes of a reply body for a log line, with the size of what was cut.
inline constexpr std::size_t kLoggedBodyLimit = 512;
std::string TextForLog(const std::string& body, std::size_t limit = kLoggedBodyLimit);

// Parses a reply body as JSON when the status is 200, and passes the document on; `parsed` is
// false (and the document null) for another status, an empty body or text that is not JSON,
// each logged at WARN.
struct JSONResponseCallback {
    using Callback = std::function<void(unsigned requestId, HTTPResponseCode status, Json::Value& document, bool parsed)>;

    explicit JSONResponseCallback(Callback function) : callback(std::move(function)) {}
    void operator()(unsigned requestId, HTTPResponse response) const;

    Callback callback;
};

// One file to fetch; the owner keeps it at its address until the completion has run or the
// request was cancelled.
struct DownloadItem {
    using Completion = std::function<void(unsigned requestId, const DownloadItem& item)>;

    DownloadItem(std::string itemKey, std::string itemUrl, Path itemPath, Completion completion)
        : key(std::move(itemKey)), url(std::move(itemUrl)), path(std::move(itemPath)), onComplete(std::move(completion)) {}

    std::string key;
    std::string url;
    Path path;
    bool failed = false;     // the status was not 200 (a body that could not be put in place is not 200)
    bool retryable = false;  // IsRetryableHTTPStatus of the status
    Completion onComplete;
};

// GETs the item's URL into its path; the request id, or 0 when the service refused (an empty
// path) or there is no HTTP service, and then the completion never runs.
unsigned DownloadFile(DownloadItem& item);

// Owns one pending request id and cancels it when dropped or replaced.
class HTTPRequestHandle {
public:
    HTTPRequestHandle() = default;
    explicit HTTPRequestHandle(unsigned requestId) : requestId_(requestId) {}
    ~HTTPRequestHandle() { Cancel(); }
    HTTPRequestHandle(const HTTPRequestHandle&) = delete;
    HTTPRequestHandle& operator=(const HTTPRequestHandle&) = delete;
    HTTPRequestHandle(HTTPRequestHandle&& other) noexcept : requestId_(other.requestId_) { other.requestId_ = 0; }
    HTTPRequestHandle& operator=(HTTPRequestHandle&& other) noexcept;

    void Reset(unsigned requestId);
    // Forgets the id without cancelling (the request has completed).
    void Release() { requestId_ = 0; }
    bool IsValid() const { return requestId_ != 0; }
    unsigned GetId() const { return requestId_; }

private:
    void Cancel();

    unsigned requestId_ = 0;
};

}  // namespace talvo::viewer
