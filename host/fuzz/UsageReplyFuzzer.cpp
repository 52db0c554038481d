// libFuzzer target: the usage service's answers are outside input. Reads arbitrary bytes as a token
// reply and as a batch reply; nothing may throw or crash, and an accepted token never carries a line
// break, a method other than POST or PUT, or an address off https and off the endpoint's origin.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/log/Log.h"
#include "host/usage/PortableLogger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvo::log::SetEnabled(false);
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const std::string endpoint = "http://127.0.0.1:8080/api/token/log/json/";
    talvo::host::LogToken token;
    std::string error;
    if (talvo::host::ParseLogTokenReply(reply, endpoint, token, error)) {
        for (const std::string* text : {&token.header, &token.method, &token.url}) {
            if (text->empty() || text->find_first_of("\r\n") != std::string::npos) std::abort();
        }
        if (token.method != "POST" && token.method != "PUT") std::abort();
        if (!talvo::host::IsHttpsUrl(token.url) &&
            talvo::host::UrlOrigin(token.url) != talvo::host::UrlOrigin(endpoint)) {
            std::abort();
        }
    }
    static_cast<void>(talvo::host::IsAcceptedBatchReply(reply));
    return 0;
}
