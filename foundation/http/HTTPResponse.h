#pragma once
// What came back for an HTTP request: the body and the status.

#include <cstdint>
#include <vector>

namespace talvo {

// An HTTP status code; any integer a transport reports is carried unchanged. The named values
// outside the HTTP range are the service's and the transports' own.
enum class HTTPResponseCode : int32_t {
    NotSent = 0,  // no transport took the request; not worth retrying
    Ok = 200,
    BadRequest = 400,
    Forbidden = 403,
    NotFound = 404,
    InternalServerError = 500,
    ServiceUnavailable = 503,
    NoResponse = 999,     // no reply arrived (connection failure, time-out); worth retrying
    FileNotStored = 1000,  // the reply was 200 but its body could not be put in place
};

struct HTTPResponse {
    std::vector<uint8_t> data;
    HTTPResponseCode code = HTTPResponseCode::NotSent;
};

}  // namespace talvo
