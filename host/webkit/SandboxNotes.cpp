#include "host/webkit/SandboxNotes.h"

#include <fcntl.h>
#include <signal.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/log/Log.h"

namespace talvo::host {

namespace {

// A note is a few hundred bytes; a block's worth shows whether the disk has room.
constexpr size_t kProbeBytes = 4096;

// Empty when a file of a block can be written in `folder` (made if missing), else why not.
std::string WhyNoFileFits(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return error.message();
    std::string path = folder + "/.probe-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return std::strerror(errno);
    const std::vector<char> block(kProbeBytes, 0);
    const ssize_t written = ::write(fd, block.data(), block.size());
    const int writeError = errno;
    ::close(fd);
    ::unlink(path.c_str());
    if (written == static_cast<ssize_t>(block.size())) return {};
    return written < 0 ? std::strerror(writeError) : "the disk is full";
}

}  // namespace

void KeepSandboxNotesWhereTheyFit(const std::string& privateFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0') {
        // No web process starts without its notes, and the pages' sounds stay silent without a word.
        // Tried in the folder itself: a run killed now leaves nothing there.
        if (const std::string why = WhyNoFileFits(runtime); !why.empty()) {
            log::Error("WebKitPageHost: the runtime folder %s takes no file (%s); sounds and videos will not play "
                       "until it has room",
                       runtime, why);
        }
        return;
    }
    if (privateFolder.empty()) return;
    const std::string why = WhyNoFileFits(std::string(g_get_user_cache_dir()) + "/.flatpak");
    if (why.empty()) return;
    if (::mkdir(privateFolder.c_str(), 0700) != 0 && errno != EEXIST) {
        log::Warn("WebKitPageHost: the cache folder takes no file (%s) and %s cannot be made; pages may not start",
                  why, privateFolder);
        return;
    }
    // Read by GLib once, when WebKit first asks; the pages' processes inherit it.
    ::setenv("XDG_RUNTIME_DIR", privateFolder.c_str(), 1);
    log::Info("WebKitPageHost: the browser keeps its notes in %s, as the cache folder takes no file (%s)",
              privateFolder, why);
}

void SweepEndedRunsSandboxNotes(const std::string& runtimeFolder) {
    const std::string folder = runtimeFolder + "/.flatpak";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("webkit-")) continue;
        // "webkit-<pid>-<n>": a process that is gone has no more use for its notes.
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + 7, &end, 10);
        if (pid <= 0 || end == nullptr || *end != '-' || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
            continue;
        }
        std::error_code ignored;
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) std::filesystem::remove_all(entry.path(), ignored);
    }
}

void RemoveSandboxNotes() {
    const std::string folder = std::string(g_get_user_runtime_dir()) + "/.flatpak";
    const std::string prefix = "webkit-" + std::to_string(::getpid()) + "-";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.path().filename().string().starts_with(prefix)) continue;
        std::error_code ignored;
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) std::filesystem::remove_all(entry.path(), ignored);
    }
    std::filesystem::remove(folder, error);  // only when nothing else is left in it
}

}  // namespace talvo::host
