#pragma once
// One HTTP request and its answer, and the transport the host's reporters send them through: the
// usage logger's batches and token requests, and crash-report uploads. The transport is an interface
// so that tests hand in a fake or talk to a server on 127.0.0.1; the program uses libcurl.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace talvo::host {

struct HttpRequest {
    std::string method = "POST";
    std::string url;
    // Name and value; a value holding a line break is refused by the transport.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType;
    // The whole request, connecting included.
    int32_t timeoutMs = 3000;
    // A multipart form instead of `body`: (field name, text) pairs, and files given by their field
    // name, file name and bytes.
    std::vector<std::pair<std::string, std::string>> formFields;
    struct FormBytes {
        std::string name;
        std::string fileName;
        std::string bytes;
    };
    std::vector<FormBytes> formBytes;
};

struct HttpReply {
    // False when no answer came (refused, timed out, cancelled, refused certificate, answer too large).
    bool received = false;
    int32_t status = 0;
    std::string body;
    std::string error;

    [[nodiscard]] bool IsSuccess() const { return received && status >= 200 && status <= 299; }
};

class HttpTransport {
public:
    // The most of an answer's body that is read; a larger answer counts as none.
    static constexpr size_t kMaxReplyBytes = 64 * 1024;

    virtual ~HttpTransport() = default;
    // Sends and waits for the answer. `cancel`, when given, is watched while waiting: once it is
    // set the request gives up at once. Safe from any thread, one request at a time per caller.
    virtual HttpReply Send(const HttpRequest& request, const std::atomic<bool>* cancel) = 0;
};

// libcurl: certificates and host names are checked, only http and https are spoken (redirects
// included, at most three, and never for a request that carries an authorization), proxies come from
// the environment as curl reads it.
std::shared_ptr<HttpTransport> MakeCurlTransport();

// "scheme://host[:port]" of an absolute http or https address, scheme and host in lower case and the
// scheme's own port left out; empty for anything else (no scheme, another scheme, user info, a
// line break or a space).
std::string UrlOrigin(const std::string& url);

// An address the reporters may send to: http or https with a host.
[[nodiscard]] bool IsHttpUrl(const std::string& url);
[[nodiscard]] bool IsHttpsUrl(const std::string& url);

}  // namespace talvo::host
