#include "foundation/http/HTTPRequest.h"

namespace talvo {

std::string HTTPMethodName(HTTPMethod method) {
    return method == HTTP_GET ? "GET" : "POST";
}

}  // namespace talvo
