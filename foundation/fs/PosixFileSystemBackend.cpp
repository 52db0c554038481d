/*
 * Maps the backend interface onto POSIX and Linux calls. Folders come from /proc/self/exe, the XDG
 * variables, TMPDIR and HOME or the password database, and the data, documents, cache and temp
 * folders end in kAppFolderName. Opening and creating files goes to FilePosix. Deletes and copies
 * go to the posix helpers. No state is kept between calls.
 */
#include "foundation/fs/PosixFileSystemBackend.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "foundation/fs/FilePosix.h"
#include "foundation/fs/PosixFileOps.h"
#include "foundation/fs/TempName.h"
#include "foundation/log/Log.h"

namespace talvo {
namespace {

// Seconds from 1601-01-01 to 1970-01-01: modification times count in 100 ns ticks from 1601.
constexpr int64_t kEpochDifferenceSeconds = 11644473600;

// An unset variable and an empty one both give an empty string.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are to be
// ignored), else the fallback below the home folder.
std::string XdgFolder(const char* variable, const std::string& home, const char* fallback) {
    std::string value = Environment(variable);
    if (!value.empty() && value[0] == '/') return value;
    // With XDG_CACHE_HOME unset and home /home/u this gives /home/u/.cache. With no home found it
    // gives ./.cache.
    return (home.empty() ? std::string(".") : home) + fallback;
}

std::string WithAppFolder(std::string folder) {
    return folder + "/" + PosixFileSystemBackend::kAppFolderName;
}

}  // namespace

std::string PosixFileSystemBackend::GetExecutableFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        // readlink adds no terminator and truncates silently. A result that fills the whole buffer
        // may be cut, so the buffer doubles and the call is tried again.
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < buffer.size()) {
            std::string exe(buffer.data(), static_cast<size_t>(n));
            const size_t slash = exe.rfind('/');
            // This keeps everything before the last slash, so /opt/app/bin/run gives /opt/app/bin.
            return slash == std::string::npos ? std::string() : exe.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string PosixFileSystemBackend::GetResourcesFolder() {
    return GetExecutableFolder();
}

std::string PosixFileSystemBackend::GetAppDataFolder() {
    return WithAppFolder(XdgFolder("XDG_DATA_HOME", GetHomeFolder(), "/.local/share"));
}

std::string PosixFileSystemBackend::GetDocumentsFolder() {
    const std::string home = GetHomeFolder();
    return WithAppFolder((home.empty() ? std::string(".") : home) + "/Documents");
}

std::string PosixFileSystemBackend::GetCacheFolder() {
    return WithAppFolder(XdgFolder("XDG_CACHE_HOME", GetHomeFolder(), "/.cache"));
}

std::string PosixFileSystemBackend::GetTempFolder() {
    std::string tmp = Environment("TMPDIR");
    // An empty or relative TMPDIR falls back to /tmp. Trailing slashes are stripped, but a lone
    // "/" stays.
    if (tmp.empty() || tmp[0] != '/') tmp = "/tmp";
    while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
    // The shared temporary folder is not per user: the user id keeps users apart.
    return WithAppFolder(tmp) + "-" + std::to_string(::getuid());
}

std::string PosixFileSystemBackend::GetHomeFolder() {
    std::string home = Environment("HOME");
    if (home.empty()) {
        std::vector<char> buffer(16384);
        struct passwd entry;
        struct passwd* found = nullptr;
        // getpwuid_r writes into the caller's buffer. A missing entry or an error leaves home
        // empty.
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr) {
            home = found->pw_dir;
        }
    }
    if (home.empty()) log::Warn("SHGetFolderPathW: Failed to retrieve home directory");
    return home;
}

std::unique_ptr<File> PosixFileSystemBackend::OpenFile(const std::string& path, FileOpenMode mode) {
    return FilePosix::Open(path, mode);
}

std::unique_ptr<File> PosixFileSystemBackend::OpenFileForPath(const std::string& /*relative*/, const std::string& path,
                                                              FileOpenMode mode) {
    // There is no bundle here: relative is ignored and the native path is opened directly.
    return OpenFile(path, mode);
}

std::unique_ptr<File> PosixFileSystemBackend::CreateNewFile(const std::string& path, int32_t permissions) {
    return FilePosix::CreateNew(path, permissions);
}

bool PosixFileSystemBackend::Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool PosixFileSystemBackend::CreateDirectory(const std::string& path) {
    // The 0777 mode is reduced by the process umask.
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

bool PosixFileSystemBackend::DeleteFile(const std::string& path) {
    // unlink() removes a file or a link itself; only a real folder goes on to the tree delete.
    return ::unlink(path.c_str()) == 0 || posix::DeleteTree(path);
}

bool PosixFileSystemBackend::CopyFile(const std::string& source, const std::string& destination) {
    return posix::CopyNewFile(source, destination);
}

bool PosixFileSystemBackend::MoveFile(const std::string& source, const std::string& destination) {
    // rename replaces an existing destination in one step. Only a cross-file-system failure
    // (EXDEV) takes the copy route.
    if (::rename(source.c_str(), destination.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    // Another file system: copy beside the destination so that the replacement itself is a rename.
    const std::string temp = TempSiblingName(destination);
    if (!posix::CopyNewFile(source, temp)) return false;
    // If the rename fails, the copy is removed and the source stays untouched.
    if (::rename(temp.c_str(), destination.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    ::unlink(source.c_str());  // the move stands even when the source cannot be removed
    return true;
}

std::vector<DirectoryEntry> PosixFileSystemBackend::ListDirectory(const std::string& folder) {
    std::vector<DirectoryEntry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return entries;
    while (const dirent* entry = ::readdir(dir)) {
        // Every entry is kept, "." and ".." included. Each is typed through IsDirectoryEntry
        // without following links.
        entries.push_back(DirectoryEntry{entry->d_name, posix::IsDirectoryEntry(::dirfd(dir), *entry)});
    }
    ::closedir(dir);
    return entries;
}

int64_t PosixFileSystemBackend::GetFileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    // A folder reports 0. stat follows links, so a link reports its target's size.
    return S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
}

int64_t PosixFileSystemBackend::GetModificationTime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    // With tv_sec 0 and tv_nsec 250 this gives 11644473600 * 10000000 + 2 ticks; the last two
    // nanosecond digits are dropped.
    return (static_cast<int64_t>(st.st_mtim.tv_sec) + kEpochDifferenceSeconds) * 10000000 + st.st_mtim.tv_nsec / 100;
}

}  // namespace talvo
