#include "foundation/fs/TempName.h"

#include "foundation/base/RandomHex.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>

namespace talvo {
namespace {

constexpr std::string_view kTempMarker = ".tmp-";

}  // namespace

std::string TempSiblingName(std::string_view path) {
    std::string name(path);
    name += kTempMarker;
    name += std::to_string(::getpid());
    name += '-';
    name += RandomHex(16);
    return name;
}

bool IsStaleTempSiblingName(std::string_view name, std::string_view base) {
    if (name.size() <= base.size() + kTempMarker.size() || name.substr(0, base.size()) != base ||
        name.substr(base.size(), kTempMarker.size()) != kTempMarker) {
        return false;
    }
    const std::string_view rest = name.substr(base.size() + kTempMarker.size());
    int64_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc() || end == rest.data() || end == rest.data() + rest.size() || *end != '-' || pid <= 0 ||
        pid > INT32_MAX) {
        return false;
    }
    // A process of another user answers EPERM: it is running.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool IsStaleTempName(std::string_view name) {
    const std::size_t marker = name.rfind(kTempMarker);
    return marker != std::string_view::npos && marker > 0 && IsStaleTempSiblingName(name, name.substr(0, marker));
}

}  // namespace talvo
