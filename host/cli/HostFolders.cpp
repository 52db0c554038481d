#include "host/cli/HostFolders.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/log/Log.h"

namespace talvo::host {

namespace {

// The variable when it names an absolute folder (relative values are to be ignored), else the
// fallback below the home folder.
std::string BaseFolder(const EnvironmentLookup& environment, const char* variable, const char* fallback) {
    std::string value = environment(variable);
    if (!value.empty() && value.front() == '/') return value;
    const std::string home = environment("HOME");
    return (home.empty() ? std::string(".") : home) + fallback;
}

std::string WithoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Exactly the names mkdtemp gives the pattern "talvo-viewer-XXXXXX".
bool IsPrivateFolderName(std::string_view name) {
    const std::string prefix = std::string(kHostFolderName) + "-";
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
    for (const char c : name.substr(prefix.size())) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Whether the folder `name` in `baseFd` is a private folder of an ended run of this user. The
// folder's lock is taken to look: an owner holds it from before it writes its id until it ends,
// so an unlocked file with no id yet belongs to a run that is still starting.
bool IsStaleFolder(int baseFd, const char* name) {
    struct stat st;
    if (::fstatat(baseFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return false;
    }
    const int folder = ::openat(baseFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    const int lock = ::openat(folder, kTempFolderLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    ::close(folder);
    if (lock < 0) return false;
    bool stale = false;
    if (::fstat(lock, &st) == 0 && S_ISREG(st.st_mode) && ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
        char text[16] = {};
        const ssize_t n = ::pread(lock, text, sizeof text - 1, 0);
        int64_t pid = 0;
        if (n > 0) {
            const auto [end, error] = std::from_chars(text, text + n, pid);
            stale = error == std::errc() && end == text + n && pid > 0 && pid <= INT32_MAX &&
                    ProcessIsGone(static_cast<pid_t>(pid));
        }
    }
    ::close(lock);  // lets go of the lock
    return stale;
}

}  // namespace

std::string ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

FoundationInitParams GetHostFolders(const EnvironmentLookup& environment, const std::string& programFolder,
                                    const std::string& temporary) {
    const std::string data =
        WithoutTrailingSlashes(BaseFolder(environment, "XDG_DATA_HOME", "/.local/share")) + "/" + kHostFolderName;
    // The viewer names its own folder in the cache root ("talvo-viewer"): the root is the user's cache.
    const std::string cache = WithoutTrailingSlashes(BaseFolder(environment, "XDG_CACHE_HOME", "/.cache"));
    return FoundationInitParams{.application_folder = programFolder,
                                .resources_folder = programFolder,
                                .documents_folder = data,
                                .data_folder = data,
                                .cache_folder = cache,
                                .temp_folder = temporary};
}

void RemoveStaleTempFolders(const std::string& base) {
    const int baseFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0) return;
    std::vector<std::string> stale;
    if (DIR* dir = ::fdopendir(::dup(baseFd))) {
        while (const dirent* entry = ::readdir(dir)) {
            if (IsPrivateFolderName(entry->d_name) && IsStaleFolder(baseFd, entry->d_name)) stale.push_back(entry->d_name);
        }
        ::closedir(dir);
    }
    ::close(baseFd);
    for (const std::string& name : stale) {
        std::error_code error;
        std::filesystem::remove_all(base + "/" + name, error);
        if (error) {
            log::Warn("RemoveStaleTempFolders: could not remove %s/%s: %s", base, name, error.message());
        } else {
            log::Info("RemoveStaleTempFolders: removed %s/%s, left by a run that ended", base, name);
        }
    }
}

PrivateTempFolder::PrivateTempFolder(const EnvironmentLookup& environment) {
    std::string base;
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const std::string value = environment(variable);
        if (!value.empty() && value.front() == '/') {
            base = WithoutTrailingSlashes(value);
            break;
        }
    }
    if (base.empty()) base = "/tmp";
    RemoveStaleTempFolders(base);
    std::string pattern = base + "/" + kHostFolderName + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder with mode 0700 under a name nobody else can have taken.
    if (::mkdtemp(buffer.data()) == nullptr) {
        log::Error("PrivateTempFolder::PrivateTempFolder: no temporary folder in %s", base);
        return;
    }
    path_ = buffer.data();
    // Locked before the id is written: whoever finds the id finds the lock taken while this runs.
    const std::string lockPath = path_ + "/" + kTempFolderLockName;
    lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const std::string pid = std::to_string(::getpid());
    if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0 ||
        ::write(lock_, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
        log::Warn("PrivateTempFolder::PrivateTempFolder: no lock file in %s (0x%x); it stays if this run is killed",
                  path_, errno);
    }
}

PrivateTempFolder::~PrivateTempFolder() {
    if (path_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    if (error) log::Warn("PrivateTempFolder: could not remove %s: %s", path_, error.message());
    if (lock_ >= 0) ::close(lock_);
}

}  // namespace talvo::host
