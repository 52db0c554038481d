#include "foundation/http/MultipartFormData.h"

namespace talvo {
namespace {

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

void AppendPartStart(std::string& body, const std::string& name) {
    body += "--";
    body += kMultipartBoundary;
    body += "\r\nContent-Disposition: form-data; name=";
    body += QuotedParameter(name);
}

}  // namespace

HTTPRequest MakeMultipartFormDataRequest(const std::string& url, const std::map<std::string, std::string>& fields,
                                         HTTPHeaders headers, const std::string& fileFieldName,
                                         const std::string& fileName, const std::vector<uint8_t>& fileData) {
    headers.try_emplace("Content-Type", std::string("multipart/form-data; boundary=") + kMultipartBoundary);

    std::string body;
    for (const auto& [name, value] : fields) {
        AppendPartStart(body, name);
        body += "\r\n\r\n";
        body += value;
        body += "\r\n";
    }
    AppendPartStart(body, fileFieldName);
    body += "; filename=";
    body += QuotedParameter(fileName);
    body += "\r\nContent-Type: application/octet-stream\r\n\r\n";
    body.append(fileData.begin(), fileData.end());
    body += "\r\n--";
    body += kMultipartBoundary;
    body += "--\r\n";

    return HTTPRequest(url, HTTP_POST, headers, body);
}

}  // namespace talvo
