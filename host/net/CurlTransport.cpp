/*
 * Sends one HttpRequest through libcurl and returns an HttpReply. Send first rejects non-http
 * addresses, empty or broken methods and headers holding line breaks or a colon in the name. It
 * then builds the header list and an optional multipart form, sets the options and passes the easy
 * handle to Perform. Perform drives the handle through its own multi handle in short polls, so the
 * caller's cancel flag is checked between them. CollectBody and WatchCancel share one Transfer
 * with the running request: the first gathers the answer up to the size cap, and the second stops
 * the transfer once the flag is set.
 */
#include <curl/curl.h>

#include <strings.h>

#include <memory>
#include <mutex>
#include <string>

#include "host/net/HttpTransport.h"

namespace talvo::host {

namespace {

// State the two callbacks share for one transfer; it lives on Send's stack for the whole of
// Perform.
struct Transfer {
    std::string body;
    // Set by CollectBody so that Send can tell a refused oversized answer from any other failure.
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
};

// libcurl's write callback: returning fewer bytes than it was handed makes curl end the transfer
// with an error. Example: with 65,000 bytes kept and a 1,000-byte chunk arriving, 66,000 exceeds
// the 65,536-byte cap, so the chunk is dropped and the request fails.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > HttpTransport::kMaxReplyBytes) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer with an error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// libcurl's progress callback: a nonzero return aborts the transfer. It is called only because
// Send turns progress reporting on.
int WatchCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const Transfer*>(user);
    return transfer->cancel != nullptr && transfer->cancel->load() ? 1 : 0;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

bool HasAuthorization(const HttpRequest& request) {
    for (const auto& [name, value] : request.headers) {
        // The name is matched without regard to case, so "Authorization" and "AUTHORIZATION" both
        // count.
        if (name.size() == 13 && strncasecmp(name.c_str(), "authorization", 13) == 0) return true;
    }
    return false;
}

// Runs the transfer in steps of at most 50 ms, so that a cancel is seen at once rather than at
// curl's next progress call.
CURLcode Perform(CURL* handle, const std::atomic<bool>* cancel) {
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    // Stays the aborted code when the loop is left because of a cancel, since curl then posts no
    // finished message for the handle.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) break;
        if (cancel != nullptr && cancel->load()) break;
        // Waits up to 50 ms for socket activity, then loops to check the flag again.
        curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }
    int left = 0;
    // The handle's own outcome, such as a time-out or a refused certificate, comes from curl's
    // finished message.
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle) result = message->data.result;
    }
    // The handle is detached before the multi handle is freed, so Send can still read the status
    // from it.
    curl_multi_remove_handle(multi.get(), handle);
    return result;
}

class CurlTransport final : public HttpTransport {
public:
    CurlTransport() {
        // curl_global_init runs once per process, however many transports are made.
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    HttpReply Send(const HttpRequest& request, const std::atomic<bool>* cancel) override {
        HttpReply reply;
        // Rejected before any curl call; the reply stays not received and carries only an error
        // text.
        if (!IsHttpUrl(request.url) || HasLineBreak(request.method) || request.method.empty()) {
            reply.error = "not an http or https address";
            return reply;
        }
        for (const auto& [name, value] : request.headers) {
            if (HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos) {
                reply.error = "a header holds a line break";
                return reply;
            }
        }
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
        if (!curl) {
            reply.error = "curl_easy_init failed";
            return reply;
        }
        CURL* handle = curl.get();
        Transfer transfer;
        transfer.cancel = cancel;
        curl_slist* headers = nullptr;
        // Headers go out as "name: value" in the order given, with the content type after them.
        for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
        if (!request.contentType.empty()) {
            headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
        }
        // No "Expect: 100-continue" round trip before a body.
        headers = curl_slist_append(headers, "Expect:");
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);
        curl_mime* mime = nullptr;
        // A form replaces the plain body as soon as it has any field or file.
        if (!request.formFields.empty() || !request.formBytes.empty()) {
            mime = curl_mime_init(handle);
            for (const auto& [name, value] : request.formFields) {
                curl_mimepart* part = curl_mime_addpart(mime);
                curl_mime_name(part, name.c_str());
                curl_mime_data(part, value.data(), value.size());
            }
            for (const HttpRequest::FormBytes& file : request.formBytes) {
                curl_mimepart* part = curl_mime_addpart(mime);
                curl_mime_name(part, file.name.c_str());
                curl_mime_filename(part, file.fileName.c_str());
                curl_mime_data(part, file.bytes.data(), file.bytes.size());
            }
        }
        std::unique_ptr<curl_mime, decltype(&curl_mime_free)> form(mime, &curl_mime_free);

        curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
        // Both the first address and every redirect are limited to http and https.
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // A credential stays with the address it was given for.
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, HasAuthorization(request) ? 0L : 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 3L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps curl from using signals for its time-outs, which matters when several threads send
        // at once.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        // One limit, in milliseconds, bounds both the whole transfer and its connect step.
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeoutMs));
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (form) {
            curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
        } else if (request.method != "GET") {
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.c_str());
        }
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CollectBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &WatchCancel);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
        // Without this, WatchCancel would never be called.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

        const CURLcode code = Perform(handle, cancel);
        if (code != CURLE_OK) {
            reply.error = transfer.tooLarge ? "the answer is too large" : curl_easy_strerror(code);
            return reply;
        }
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        // Any status counts as received here; IsSuccess then requires 200 to 299.
        reply.received = true;
        reply.status = static_cast<int32_t>(status);
        reply.body = std::move(transfer.body);
        return reply;
    }
};

}  // namespace

std::shared_ptr<HttpTransport> MakeCurlTransport() { return std::make_shared<CurlTransport>(); }

}  // namespace talvo::host
