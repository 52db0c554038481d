/*
 * Reduces an http or https address to its origin. Spaces and control characters reject the
 * address, the scheme and authority are lowered, user info and backslashes are refused, and a
 * trailing port must be all digits and is dropped when it is the scheme's own. IsHttpUrl and
 * IsHttpsUrl only test that result.
 */
#include <cctype>
#include <string>

#include "host/net/HttpTransport.h"

namespace talvo::host {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string UrlOrigin(const std::string& url) {
    for (const char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return {};
    }
    const size_t colon = url.find("://");
    if (colon == std::string::npos) return {};
    const std::string scheme = Lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return {};
    const size_t start = colon + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos) end = url.size();
    std::string authority = Lower(url.substr(start, end - start));
    if (authority.empty() || authority.find('@') != std::string::npos || authority.find('\\') != std::string::npos) {
        return {};
    }
    const std::string defaultPort = scheme == "https" ? ":443" : ":80";
    // A bracketed IPv6 host keeps its colons; only a trailing port is looked at.
    const size_t portColon = authority.rfind(':');
    const size_t bracket = authority.rfind(']');
    if (portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket)) {
        const std::string port = authority.substr(portColon + 1);
        if (port.empty()) {
            authority.erase(portColon);
        } else {
            for (const char c : port) {
                if (!std::isdigit(static_cast<unsigned char>(c))) return {};
            }
            if (authority.substr(portColon) == defaultPort) authority.erase(portColon);
        }
        if (authority.empty() || authority.front() == ':') return {};
    }
    return scheme + "://" + authority;
}

bool IsHttpUrl(const std::string& url) { return !UrlOrigin(url).empty(); }

bool IsHttpsUrl(const std::string& url) { return UrlOrigin(url).starts_with("https://"); }

}  // namespace talvo::host
