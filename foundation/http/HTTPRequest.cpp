/*
 * Writes and reads HTTPRequest's stream form field by field in one fixed order; the reader checks
 * every read and stops at the first short one.
 */
#include "foundation/http/HTTPRequest.h"

#include "foundation/fs/Stream.h"
#include "foundation/log/Log.h"

namespace talvo {

std::string HTTPMethodName(HTTPMethod method) {
    return method == HTTPMethod::Get ? "GET" : "POST";
}

bool operator<<(Stream& stream, const HTTPRequest& request) {
    stream.WriteString(request.GetUrl());
    stream.WriteInt32(static_cast<int32_t>(request.GetMethod()));
    stream.WriteInt32(static_cast<int32_t>(request.GetHeaders().size()));
    for (const auto& [name, value] : request.GetHeaders()) {
        stream.WriteString(name);
        stream.WriteString(value);
    }
    stream.WriteString(request.GetBody());
    return true;
}

bool operator>>(Stream& stream, HTTPRequest& request) {
    // A truncated stream must not be taken for a request, nor make a large header count spin on.
    auto fail = [] {
        log::Error("HTTPRequest: the stream ended inside a request");
        return false;
    };
    std::string url;
    // A string read returning zero or less is taken as the stream having ended.
    if (stream.ReadString(url) <= 0) return fail();
    request.SetUrl(url);

    int32_t method = 0;
    // A complete int32 read reports 4 bytes; anything else fails.
    if (stream.ReadInt32(method) != 4) return fail();
    // Cast without a range check, so a stored 7 becomes an HTTPMethod that HTTPMethodName names
    // "POST".
    request.SetMethod(static_cast<HTTPMethod>(method));

    int32_t count = 0;
    if (stream.ReadInt32(count) != 4) return fail();
    HTTPHeaders headers;
    // A zero or negative count reads no headers at all.
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        std::string value;
        if (stream.ReadString(name) <= 0 || stream.ReadString(value) <= 0) return fail();
        headers[name] = value;
    }
    request.SetHeaders(headers);

    std::string body;
    if (stream.ReadString(body) <= 0) return fail();
    request.SetBody(body);
    return true;
}

}  // namespace talvo
