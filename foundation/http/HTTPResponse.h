#pragma once
// What came back for an HTTP request: the body and the status.

#include <cstdint>
#include <vector>

namespace talvo {

// An HTTP status code; any integer a transport reports is carried unchanged. The named values
// outside the HTTP range are the service's and the transports' own.
enum HTTPResponseCode : int32_t {
    HTTP_NOT_SENT = 0,  // no transport took the request; not worth retrying
    HTTP_OK = 200,
    HTTP_BAD_REQUEST = 400,
    HTTP_FORBIDDEN = 403,
    HTTP_NOT_FOUND = 404,
    HTTP_INTERNAL_SERVER_ERROR = 500,
    HTTP_SERVICE_UNAVAILABLE = 503,
    HTTP_NO_RESPONSE = 999,     // no reply arrived (connection failure, time-out); worth retrying
    HTTP_FILE_NOT_STORED = 1000,  // the reply was 200 but its body could not be put in place
};

struct HTTPResponse {
    std::vector<uint8_t> data;
    HTTPResponseCode code = HTTP_NOT_SENT;
};

}  // namespace talvo
