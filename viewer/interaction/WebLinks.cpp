#include "viewer/interaction/WebLinks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "foundation/base/Strings.h"
#include "foundation/host/HostInterface.h"
#include "foundation/log/Log.h"
#include "foundation/url/URLCoding.h"

namespace talvo::viewer {

namespace {

bool IsHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("-._~%!$&'()*+,;=", c) != nullptr;
}

// [userinfo@]host[:port], the host a name, an IPv4 address or a bracketed IPv6 address.
bool IsAuthority(std::string_view authority) {
    // The last '@' ends the userinfo, so "a@b@host" leaves "host"; the userinfo itself is never
    // checked.
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        // close == 1 is an empty "[]".
        if (close == std::string_view::npos || close == 1) return false;
        host = authority.substr(1, close - 1);
        // Only the characters are checked here, so a malformed address made of hex digits, ':' and
        // '.' still passes.
        if (host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) return false;
        const std::string_view rest = authority.substr(close + 1);
        // After ']' only ":port" may follow, so "[::1]x" fails.
        if (!rest.empty() && rest.front() != ':') return false;
        if (!rest.empty()) port = rest.substr(1);
    } else {
        // The first colon splits host from port, so "host:80:90" leaves the port "80:90", which
        // fails the digit check.
        const std::size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostChar)) return false;
    }
    // An empty port passes ("example.com:"), and the number of digits is not bounded.
    return std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IsWebLink(const std::string& url) {
    // Tabs and newlines count as control bytes and are refused too.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        return false;
    }
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    const std::string scheme = string::ToLower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return false;
    // colon is below url.size(), so this compare never starts out of range; "http:/x" fails here.
    if (url.compare(colon + 1, 2, "//") != 0) return false;
    const std::size_t start = colon + 3;
    const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
    return IsAuthority(std::string_view(url).substr(start, end - start));
}

std::string WithWebScheme(const std::string& link) {
    const std::string lower = string::ToLower(link.substr(0, 8));
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) return link;
    // A scheme: a letter, then letters, digits, '+', '-' or '.', then ':'; with a '.' in it, it is a
    // host name followed by a port.
    std::size_t i = 0;
    while (i < link.size() && (std::isalnum(static_cast<unsigned char>(link[i])) != 0 || std::strchr("+-.", link[i]) != nullptr)) {
        ++i;
    }
    const bool hasScheme = i > 0 && i < link.size() && link[i] == ':' && std::isalpha(static_cast<unsigned char>(link[0])) != 0 &&
                           link.find('.') > i;
    return hasScheme ? link : "http://" + link;
}

bool OpenWebLink(const std::string& url) {
    if (!IsWebLink(url)) {
        log::Warn("OpenWebLink: refused to open %s: only http and https links are opened", UrlForLog(url));
        return false;
    }
    // A null result means no host is registered.
    std::shared_ptr<HostInterface> host = GetService<HostInterface>();
    if (!host) {
        log::Warn("OpenWebLink: no host to open %s", UrlForLog(url));
        return false;
    }
    log::Info("OpenWebLink: opening %s", UrlForLog(url));
    host->OpenURL(url);
    return true;
}

}  // namespace talvo::viewer
