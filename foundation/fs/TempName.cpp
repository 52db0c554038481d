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
constexpr int kRandomDigits = 16;

// Exactly what TempSiblingName appends after the process id: '-' and the random digits.
bool IsRandomSuffix(std::string_view text) {
    if (text.size() != 1 + kRandomDigits || text[0] != '-') return false;
    for (const char c : text.substr(1)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

std::string TempSiblingName(std::string_view path) {
    std::string name(path);
    name += kTempMarker;
    name += std::to_string(::getpid());
    name += '-';
    name += RandomHex(kRandomDigits);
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
    // Only the names this program makes: a user's "notes.txt.tmp-2024-final" is not one of them.
    if (error != std::errc() || end == rest.data() || rest[0] == '0' || pid <= 0 || pid > INT32_MAX ||
        !IsRandomSuffix(rest.substr(static_cast<std::size_t>(end - rest.data())))) {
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
