#pragma once
// multipart/form-data upload requests with plain fields and one file part.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/http/HTTPRequest.h"

namespace talvo {

// Every request's boundary is this followed by "-" and 32 random hexadecimal digits, so that no
// field or file can hold it by chance or by design.
inline constexpr const char* kMultipartBoundary = "0xKhTmLbOuNdArY";

// A POST request to `url` whose body holds one part per field (in the map's order), then the
// file part, then the closing delimiter. "Content-Type" is set to multipart/form-data with the
// boundary unless `headers` already has that exact name. Field names, the file field name and
// the file name are quoted parameters: CR, LF and '"' in them are written as %0D, %0A and %22 so
// that no name can end its header line or its quotes. Values and file data are copied unchanged.
HTTPRequest MakeMultipartFormDataRequest(const std::string& url, const std::map<std::string, std::string>& fields,
                                         HTTPHeaders headers, const std::string& fileFieldName,
                                         const std::string& fileName, const std::vector<uint8_t>& fileData);

}  // namespace talvo
