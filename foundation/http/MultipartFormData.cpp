/*
 * Builds a multipart/form-data POST request: each map field becomes a part, the file becomes the
 * last part, and the body ends with the closing delimiter. Name parameters go through
 * QuotedParameter, while values and file bytes are copied as they are.
 */
#include "foundation/http/MultipartFormData.h"

#include "foundation/base/RandomHex.h"

namespace talvo {
namespace {

// Wraps the value in double quotes and percent-encodes CR, LF and the quote itself, so for example
// a"b becomes "a%22b".
std::string QuotedParameter(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        case '"': out += "%22"; break;
        default: out += c; break;
        }
    }
    out += '"';
    return out;
}

void AppendPartStart(std::string& body, const std::string& boundary, const std::string& name) {
    body += "--";
    body += boundary;
    body += "\r\nContent-Disposition: form-data; name=";
    body += QuotedParameter(name);
}

}  // namespace

HTTPRequest MakeMultipartFormDataRequest(const std::string& url, const std::map<std::string, std::string>& fields,
                                         HTTPHeaders headers, const std::string& fileFieldName,
                                         const std::string& fileName, const std::vector<uint8_t>& fileData) {
    // A new random suffix on each call makes the boundary differ from one request to the next.
    const std::string boundary = std::string(kMultipartBoundary) + "-" + RandomHex(32);
    // try_emplace leaves a caller's own Content-Type in place, and that header then carries no
    // boundary for this body.
    headers.try_emplace("Content-Type", "multipart/form-data; boundary=" + boundary);

    std::string body;
    for (const auto& [name, value] : fields) {
        AppendPartStart(body, boundary, name);
        body += "\r\n\r\n";
        body += value;
        body += "\r\n";
    }
    AppendPartStart(body, boundary, fileFieldName);
    body += "; filename=";
    body += QuotedParameter(fileName);
    body += "\r\nContent-Type: application/octet-stream\r\n\r\n";
    body.append(fileData.begin(), fileData.end());
    body += "\r\n--";
    body += boundary;
    body += "--\r\n";

    return HTTPRequest(url, HTTPMethod::Post, headers, body);
}

}  // namespace talvo
