#pragma once
// An exclusive lock on a folder, for work several processes of the program may start on it at
// once (setting up a shared cache). It is the system's advisory lock on the folder itself, so
// nothing is left behind; it waits for the holder, another process or another lock object of this
// one, and goes with the object or the process.

#include <string>

namespace talvo {

class FolderLock {
public:
    // Waits for the lock on `folder` (a native path, which must exist); logged and not held when
    // the folder cannot be opened or locked.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool IsHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace talvo
