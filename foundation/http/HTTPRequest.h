#pragma once
// What to send: URL, method, headers and body. The HTTP service hands requests to its transport
// unchanged.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace talvo {

class Stream;

enum class HTTPMethod : int32_t {
    Get = 0,
    Post = 1,
};

// "GET" for HTTPMethod::Get, "POST" for every other value.
std::string HTTPMethodName(HTTPMethod method);

// Header name to value; names compare exactly (case matters).
using HTTPHeaders = std::unordered_map<std::string, std::string>;

class HTTPRequest {
public:
    HTTPRequest() = default;
    HTTPRequest(const std::string& url, HTTPMethod method, const HTTPHeaders& headers, const std::string& body)
        : url_(url), method_(method), headers_(headers), body_(body) {}

    const std::string& GetUrl() const { return url_; }
    HTTPMethod GetMethod() const { return method_; }
    const HTTPHeaders& GetHeaders() const { return headers_; }
    const std::string& GetBody() const { return body_; }
    // Read only by transports; the service gives it no meaning.
    bool GetFlag() const { return flag_; }

    void SetUrl(const std::string& url) { url_ = url; }
    void SetMethod(HTTPMethod method) { method_ = method; }
    void SetHeaders(const HTTPHeaders& headers) { headers_ = headers; }
    void SetBody(const std::string& body) { body_ = body; }
    void SetFlag(bool flag) { flag_ = flag; }

private:
    std::string url_;
    HTTPMethod method_ = HTTPMethod::Get;
    HTTPHeaders headers_;
    std::string body_;
    bool flag_ = false;
};

// The stream form: url, method, header count, each header's name and value (in the map's order),
// body; the flag is not part of it. Writing always succeeds.
bool operator<<(Stream& stream, const HTTPRequest& request);
// Reads the stream form; a header name read twice keeps its last value. Fails with a logged error
// when the stream ends before the request does; what was read by then stays in `request`.
bool operator>>(Stream& stream, HTTPRequest& request);

}  // namespace talvo
