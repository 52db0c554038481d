#include "foundation/fs/Confinement.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace talvo {
namespace {

// The real path of the longest existing beginning of `path`, with the rest appended as written;
// false when that cannot be told safely.
bool Resolve(std::string path, std::string& resolved) {
    std::string rest;
    for (;;) {
        const std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
        if (real) {
            const std::string base = real.get();
            resolved = base == "/" && !rest.empty() ? rest : base + rest;
            return true;
        }
        if (errno != ENOENT) return false;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0) return false;  // it exists, so a link that leads nowhere
        const std::size_t slash = path.rfind('/');
        const std::string last = slash == std::string::npos ? "/" + path : path.substr(slash);
        if (last == "/.." || last == "/.") return false;  // cannot be taken as written
        if (last != "/") rest = last + rest;
        if (slash == std::string::npos) {
            path = ".";  // relative to the working folder
        } else {
            path.resize(slash == 0 ? 1 : slash);
        }
    }
}

}  // namespace

bool LiesInsideFolder(const std::string& path, const std::string& folder) {
    std::string realFolder;
    std::string realPath;
    if (!Resolve(folder, realFolder) || !Resolve(path, realPath)) return false;
    if (realPath == realFolder) return true;
    const std::string prefix = realFolder == "/" ? realFolder : realFolder + "/";
    return realPath.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace talvo
