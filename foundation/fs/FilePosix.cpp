#include "foundation/fs/FilePosix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/log/Log.h"

namespace talvo {
namespace {

int OpenFlags(FileOpenMode mode) {
    switch (mode) {
        case FileOpenMode::FS_READ: return O_RDONLY | O_NONBLOCK;
        case FileOpenMode::FS_WRITE: return O_RDWR | O_CREAT | O_TRUNC;
        // No O_APPEND: writes go to the position, which starts at 0 until the caller seeks.
        case FileOpenMode::FS_APPEND: return O_RDWR | O_CREAT;
        default: return -1;
    }
}

int Whence(SeekOrigin origin) {
    return origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
}

}  // namespace

std::unique_ptr<FilePosix> FilePosix::Open(const std::string& path, FileOpenMode mode) {
    const int flags = OpenFlags(mode);
    int fd = -1;
    if (flags == -1) {
        errno = EINVAL;
    } else {
        do {
            fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
        } while (fd == -1 && errno == EINTR);
    }
    if (fd == -1) {
        log::Error("FilePosix::Open: open() failed for %s (mode %s): 0x%x", path, FileOpenModeName(mode), errno);
        return nullptr;
    }
    std::unique_ptr<FilePosix> file(new FilePosix(fd, path));
    if (mode != FileOpenMode::FS_READ) return file;
    // Only regular files are read (a folder fails at its first read): a pipe or a device would
    // block the reader or never end. The open above does not wait for a pipe's writer; reads block
    // as usual once that is cleared.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || ::fcntl(fd, F_SETFL, 0) != 0) {
        log::Error("FilePosix::Open: %s is not a regular file (mode %s)", path, FileOpenModeName(mode));
        return nullptr;
    }
    return file;
}

std::unique_ptr<FilePosix> FilePosix::CreateNew(const std::string& path, int32_t permissions) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd == -1 && errno == EINTR);
    if (fd == -1) {
        log::Error("FilePosix::CreateNew: open() failed for %s: 0x%x", path, errno);
        return nullptr;
    }
    std::unique_ptr<FilePosix> file(new FilePosix(fd, path));
    // The creation mode passes through the umask; an exact mode is set on the open file itself.
    if (permissions >= 0 && ::fchmod(fd, static_cast<mode_t>(permissions)) != 0) {
        log::Error("FilePosix::CreateNew: fchmod() of %s failed: 0x%x", path, errno);
        file.reset();
        ::unlink(path.c_str());
        return nullptr;
    }
    return file;
}

bool FilePosix::Sync() {
    if (::fsync(fd_) != 0) {
        log::Error("FilePosix::Sync: fsync() of %s failed: 0x%x", path_, errno);
        return false;
    }
    return true;
}

FilePosix::~FilePosix() {
    if (::close(fd_) != 0) log::Error("FilePosix::~FilePosix: close() of %s failed: 0x%x", path_, errno);
}

int32_t FilePosix::Read(void* destination, int32_t count) {
    if (count <= 0) return 0;
    ssize_t n;
    do {
        n = ::read(fd_, destination, static_cast<size_t>(count));
    } while (n == -1 && errno == EINTR);
    if (n < 0) {
        log::Error("FilePosix::Read: read() of %s bytes from %s failed: 0x%x", count, path_, errno);
        return -1;
    }
    return static_cast<int32_t>(n);
}

int32_t FilePosix::Write(const void* source, int32_t count) {
    const char* bytes = static_cast<const char*>(source);
    int32_t written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd_, bytes + written, static_cast<size_t>(count - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            log::Error("FilePosix::Write: write() of %s bytes to %s failed: 0x%x", count, path_, n < 0 ? errno : ENOSPC);
            // What reached the file counts; a write that took nothing is an error, not "0 bytes".
            return written > 0 ? written : -1;
        }
        written += static_cast<int32_t>(n);
    }
    return written;
}

int64_t FilePosix::GetSize() {
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        log::Error("FilePosix::GetSize: fstat() of %s failed: 0x%x", path_, errno);
        return -1;
    }
    return st.st_size;
}

int64_t FilePosix::Tell() {
    return Seek(0, SeekOrigin::Current);
}

int64_t FilePosix::Seek(int64_t offset, SeekOrigin origin) {
    const off_t at = ::lseek(fd_, static_cast<off_t>(offset), Whence(origin));
    if (at == static_cast<off_t>(-1)) {
        log::Error("FilePosix::Seek: lseek() to %s offset, %s origin on %s failed: 0x%x", offset,
                   static_cast<int32_t>(origin), path_, errno);
        return -1;
    }
    return at;
}

}  // namespace talvo
