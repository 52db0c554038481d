/*
 * Glue between the asset code and the engine's HTTP service. JSONResponseCallback parses a 200
 * body and always forwards the outcome. DownloadFile fetches one GET into an item's path and
 * records failure and retryability on the item before its completion runs. HTTPRequestHandle ties
 * a pending request id to an object's lifetime, cancelling through the service when dropped, reset
 * or overwritten.
 */
#include "viewer/assets/http/HTTPHelpers.h"

#include <memory>

#include <json/reader.h>

#include "foundation/http/IHTTPService.h"
#include "foundation/log/Log.h"
#include "foundation/url/URLCoding.h"

namespace talvo::viewer {

bool IsRetryableHTTPStatus(unsigned status) {
    return (status >= 500 && status <= 504) || status == 511 || status == 999;
}

std::string TextForLog(const std::string& body, std::size_t limit) {
    if (body.size() <= limit) {
        return body;
    }
    // With the default limit of 512, a 2000-byte body logs its first 512 bytes followed by "...
    // (2000 bytes)".
    return body.substr(0, limit) + "... (" + std::to_string(body.size()) + " bytes)";
}

void JSONResponseCallback::operator()(unsigned requestId, HTTPResponse response) const {
    Json::Value document;
    bool parsed = false;
    const std::string body(response.data.begin(), response.data.end());
    if (response.code == HTTPResponseCode::Ok) {
        if (body.empty()) {
            log::Warn("JSON parser error: no data");
        } else {
            Json::CharReaderBuilder builder;  // comments allowed, as replies of these services may carry them
            std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            std::string errors;
            try {
                parsed = reader->parse(body.data(), body.data() + body.size(), &document, &errors);
            } catch (const std::exception&) {
                parsed = false;  // nesting beyond the reader's limit
            }
            if (!parsed) {
                document = Json::Value();
                log::Warn("JSON parsing failed");
            }
        }
    } else {
        // Bodies of error replies can be whole pages; the log gets their beginning only.
        log::Warn("HTTP error: %d, JSON response won't be parsed: %s", static_cast<int32_t>(response.code),
                  TextForLog(body));
    }
    // The callback runs for every reply, parsed or not, so callers see failures too; it receives
    // the reply's own status.
    if (callback) {
        callback(requestId, response.code, document, parsed);
    }
}

unsigned DownloadFile(DownloadItem& item) {
    IHTTPService* service = GetHTTPService();
    if (service == nullptr) {
        log::Error("DownloadFile: no HTTP service for %s", UrlForLog(item.url));
        return 0;
    }
    HTTPRequest request(item.url, HTTPMethod::Get, {}, "");
    // The lambda holds a raw pointer, so the item must stay at its address until the completion
    // has run or the request is cancelled.
    DownloadItem* target = &item;
    return service->DownloadFile(request, item.path, [target](unsigned requestId, HTTPResponse response) {
        target->failed = response.code != HTTPResponseCode::Ok;
        // Both flags come from every reply: a 503 sets failed and retryable, a 404 sets failed
        // only, and a 200 sets neither.
        target->retryable = IsRetryableHTTPStatus(static_cast<unsigned>(response.code));
        // A copy: the completion may free the item, and the function with it.
        if (DownloadItem::Completion completion = target->onComplete) {
            completion(requestId, *target);
        }
    });
}

HTTPRequestHandle& HTTPRequestHandle::operator=(HTTPRequestHandle&& other) noexcept {
    if (this != &other) {
        // The request this handle held is cancelled before the other's id is taken. The other is
        // left at 0, so its destructor cancels nothing.
        Cancel();
        requestId_ = other.requestId_;
        other.requestId_ = 0;
    }
    return *this;
}

void HTTPRequestHandle::Reset(unsigned requestId) {
    Cancel();
    requestId_ = requestId;
}

void HTTPRequestHandle::Cancel() {
    if (requestId_ == 0) {
        return;
    }
    // Without an HTTP service the id is still cleared, so a later Cancel does nothing.
    if (IHTTPService* service = GetHTTPService()) {
        service->CancelRequest(requestId_);
    }
    requestId_ = 0;
}

}  // namespace talvo::viewer
