/*
 * Provides the POSIX helpers behind the backend: a recursive delete that walks folders through
 * descriptors, a copy that refuses an existing destination, and helpers for replacing a file. The
 * replacement helpers resolve a link to its target, take over permission bits and sweep temporary
 * files whose names the TempName predicates accept. A folder fsync completes the set. Each helper
 * works on native path strings, logs through the log functions and keeps no state between calls.
 */
#include "foundation/fs/PosixFileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "foundation/fs/TempName.h"
#include "foundation/log/Log.h"

namespace talvo::posix {

bool IsDirectoryEntry(int folderFd, const dirent& entry) {
    // When d_type is DT_UNKNOWN, fstatat without following links decides, so a link to a folder
    // never counts as a folder.
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
    struct stat st;
    return ::fstatat(folderFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Works relative to the parent's descriptor and opens every folder with O_NOFOLLOW, so a link
// swapped in for a folder while we delete is never entered.
bool DeleteTreeAt(int parentFd, const char* name, const std::string& folder) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A missing name or a non-folder is not logged here. The folder removal that follows then
        // decides the result.
        if (errno != ENOENT && errno != ENOTDIR) {
            log::Error("DeleteTree: Could not start directory enumeration (%s): %s", errno, folder);
            return false;
        }
        return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
    }
    // fdopendir takes over fd, so from here on closedir closes it and fd must not be closed
    // separately.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        log::Error("DeleteTree: Could not start directory enumeration (%s): %s", errno, folder);
        ::close(fd);
        return false;
    }
    const int dirFd = ::dirfd(dir);
    for (;;) {
        // readdir returns null both at the end and on an error. Clearing errno first lets the
        // check after the loop tell the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (IsDirectoryEntry(dirFd, *entry)) {
            // A failure shows when this folder cannot be removed below.
            DeleteTreeAt(dirFd, entry->d_name, folder + "/" + entry->d_name);
        } else if (::unlinkat(dirFd, entry->d_name, 0) != 0) {
            log::Error("DeleteTree: Could not delete file (%s): %s", errno, folder);
            ::closedir(dir);
            return false;
        }
    }
    if (errno != 0) {
        log::Error("DeleteTree: Error enumerating directory (%s): %s", errno, folder);
        ::closedir(dir);
        return false;
    }
    ::closedir(dir);
    // Every entry is gone by now unless a subfolder failed, in which case this removal fails
    // because the folder is not empty.
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

// write may store fewer bytes than asked, so the loop continues from where it stopped and retries
// on EINTR. A zero return counts as failure so the loop cannot spin.
bool WriteAll(int fd, const char* bytes, ssize_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= n;
    }
    return true;
}

bool CopyBytes(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(to, buffer, n)) return false;
    }
}

}  // namespace

bool DeleteTree(const std::string& folder) {
    return DeleteTreeAt(AT_FDCWD, folder.c_str(), folder);
}

bool CopyNewFile(const std::string& source, const std::string& destination) {
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return false;
    struct stat st;
    if (::fstat(from, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(from);
        return false;
    }
    // O_EXCL makes the create fail when any name, including a link, already exists there. The new
    // file takes the source's permission bits, reduced by the umask.
    const int to = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (to < 0) {
        ::close(from);
        return false;
    }
    bool ok = CopyBytes(from, to);
    // The close result counts because a write error may surface only at close. A failed copy is
    // then unlinked.
    ok = ::close(to) == 0 && ok;
    ::close(from);
    if (!ok) ::unlink(destination.c_str());
    return ok;
}

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // For example, "a/b" gives "a", "/b" gives "/" and "b" gives ".".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string ReplacementTarget(const std::string& path) {
    struct stat st;
    // lstat looks at the link itself, so a missing path or one that is no link comes back
    // unchanged.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // realpath follows the whole chain, so a link to a link yields the final file, and a dangling
    // one fails here.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        log::Error("ReplacementTarget: the link %s leads nowhere: 0x%x", path, errno);
        return std::string();
    }
    std::string target(resolved);
    std::free(resolved);
    return target;
}

int32_t PermissionsOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    // A rewritten file is new content: it must not inherit the right to run as its owner or group.
    return static_cast<int32_t>(st.st_mode & 07777 & ~(S_ISUID | S_ISGID));
}

namespace {

// Removes the files (or links, never folders) of `folder` whose names `isStale` accepts.
template <class IsStale>
void RemoveStaleEntries(const std::string& folder, IsStale isStale) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isStale(std::string_view(entry->d_name))) continue;
        struct stat st;
        // Folders, and entries that vanished since readdir, are skipped.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) {
            log::Info("RemoveStaleTempSiblings: removed %s/%s, left by an interrupted save", folder, entry->d_name);
        }
    }
    ::closedir(dir);
}

}  // namespace

void RemoveStaleTempSiblings(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the final name part of path is matched, and the sweep covers the folder that holds it.
    RemoveStaleEntries(FolderOf(path), [&](std::string_view name) { return IsStaleTempSiblingName(name, base); });
}

void RemoveStaleTempFiles(const std::string& folder) {
    RemoveStaleEntries(folder, [](std::string_view name) { return IsStaleTempName(name); });
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // fsync on a folder's descriptor commits its entries, such as a name a rename just placed
    // there.
    if (fd < 0 || ::fsync(fd) != 0) {
        log::Error("SyncFolder: fsync() of %s failed: 0x%x", folder, errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace talvo::posix
