// libFuzzer target: a document's link text decides whether a click leaves the viewer. Every text
// the check accepts must be an http or https address with no control byte, adding the web scheme
// only ever puts "http://" in front, nothing reads out of bounds or throws, and what logs show of
// a link never holds its query string.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/base/Strings.h"
#include "foundation/log/Log.h"
#include "foundation/url/URLCoding.h"
#include "viewer/interaction/WebLinks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    if (talvo::viewer::IsWebLink(url)) {
        const std::string lower = talvo::string::ToLower(url);
        if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) std::abort();
        for (char c : url) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
        }
    }
    // A bare address only ever gains the web scheme in front.
    const std::string withScheme = talvo::viewer::WithWebScheme(url);
    if (withScheme != url && withScheme != "http://" + url) std::abort();
    if (talvo::UrlForLog(url).find('?') != std::string::npos) std::abort();
    return 0;
}
