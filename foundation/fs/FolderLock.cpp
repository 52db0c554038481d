/*
 * Holds an exclusive flock on the folder's own descriptor. The constructor stores the locked
 * descriptor in fd_, and closing it in the destructor releases the lock.
 */
#include "foundation/fs/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/log/Log.h"

namespace talvo {

FolderLock::FolderLock(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        log::Error("FolderLock::FolderLock: cannot open %s: 0x%x", folder, errno);
        return;
    }
    int result = 0;
    // A signal can interrupt the blocking wait. Only EINTR retries; any other error gives up.
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        log::Error("FolderLock::FolderLock: cannot lock %s: 0x%x", folder, errno);
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FolderLock::~FolderLock() {
    // Closing the only descriptor of the lock releases it.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace talvo
