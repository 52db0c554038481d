/*
 * Builds the audio page's address from a sound's path and reads the path back out of it, makes the
 * address of the online-video page on a given host, and decides whether an address is an http or
 * https web address.
 */
#include "host/browser/PageAddresses.h"

#include "foundation/base/Strings.h"
#include "foundation/url/URLCoding.h"
#include "host/browser/PageScript.h"

namespace talvo::host {

std::string AudioPageAddress(const std::string& path) {
    return std::string(kAudioPathPrefix) + URLEncodeComponent(PagePath(path));
}

std::string PathOfAudioPageAddress(const std::string& address) {
    const std::string prefix = kAudioPathPrefix;
    // The prefix must match from the first byte. Any other address, including a video or error
    // page, gives an empty path.
    if (address.compare(0, prefix.size(), prefix) != 0) return {};
    return URLDecode(address.substr(prefix.size()));
}

std::string YoutubePageAddress(const std::string& serviceHost) { return "https://" + serviceHost + "/youtube.html"; }

bool IsOpenableAddress(const std::string& address) {
    const size_t colon = address.find(':');
    if (colon == std::string::npos) return false;
    const std::string scheme = string::ToLower(address.substr(0, colon));
    return (scheme == "http" || scheme == "https") && address.compare(colon, 3, "://") == 0 &&
           address.size() > colon + 3;
}

}  // namespace talvo::host
