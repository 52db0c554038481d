#include "platform/DriverShaderCache.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/log/Log.h"

namespace talvo::platform {

namespace {

constexpr const char* kCacheFolderName = "mesa_shader_cache";
// The index: a 64-bit size counter and 65536 keys of 20 bytes, all zero when new.
constexpr off_t kIndexBytes = static_cast<off_t>(sizeof(uint64_t) + (1u << 16) * 20u);

std::string Environment(const char* name, bool& set) {
    const char* value = std::getenv(name);
    set = value != nullptr;
    return value != nullptr ? value : "";
}

std::string HomeFolder() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

bool MakeFolder(const std::string& path) {
    return !path.empty() && (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST);
}

// Gives the index file every block it will ever write to. False when the disk or the limits do not
// allow that.
bool AllocateIndex(const std::string& folder, std::string& why) {
    if (!MakeFolder(folder)) {
        why = "its folder cannot be made";
        return false;
    }
    const std::string path = folder + "/index";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        why = "its index cannot be opened";
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // An index of another size belongs to a driver with another layout: it resizes that itself.
    if (ok && info.st_size <= kIndexBytes) {
        const int error = ::posix_fallocate(fd, 0, kIndexBytes);
        if (error != 0) why = error == ENOSPC ? "the disk is full" : "its index cannot be given its room";
        ok = error == 0;
    } else if (!ok) {
        why = "its index is not a plain file";
    }
    ::close(fd);
    return ok;
}

}  // namespace

std::string DriverShaderCacheFolder() {
    bool set = false;
    if (std::string dir = Environment("MESA_SHADER_CACHE_DIR", set); set) {
        return dir.empty() ? std::string() : dir + "/" + kCacheFolderName;
    }
    if (std::string dir = Environment("XDG_CACHE_HOME", set); set) {
        return dir.empty() ? std::string() : dir + "/" + kCacheFolderName;
    }
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.cache/" + kCacheFolderName;
}

ShaderCacheDecision PrepareDriverShaderCache() {
    if (std::getenv(kShaderCacheDisableVariable) != nullptr) return ShaderCacheDecision::LeftToUser;
    std::string why;
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // Every file the cache writes may pass the limit, and passing it ends the process.
        why = "files are limited in size";
    } else {
        const std::string folder = DriverShaderCacheFolder();
        if (folder.empty()) return ShaderCacheDecision::Ready;  // the driver makes no cache either
        const std::string parent = folder.substr(0, folder.rfind('/'));
        if (MakeFolder(parent) && AllocateIndex(folder, why)) return ShaderCacheDecision::Ready;
        if (why.empty()) why = "its folder cannot be made";
    }
    ::setenv(kShaderCacheDisableVariable, "true", 1);
    log::Info("platform::Init: the graphics driver's shader cache is off for this run (%s)", why);
    return ShaderCacheDecision::TurnedOff;
}

}  // namespace talvo::platform
