#pragma once
// One open operating-system file with a read/write position. Files are opened by the file system
// (or directly on a native path) and owned by whoever asked; destroying the object closes the file.

#include <cstdint>
#include <ostream>

#include "foundation/fs/SeekOrigin.h"

namespace talvo {

enum class FileOpenMode : int32_t {
    FS_READ = 0,    // an existing file, from its start
    FS_WRITE = 1,   // created, or truncated when it exists; read and write
    FS_APPEND = 2,  // opened, created when missing; read and write
};

// "FS_READ", "FS_WRITE", "FS_APPEND", or "FS_UNKNOWN" for any other value.
const char* FileOpenModeName(FileOpenMode mode);
std::ostream& operator<<(std::ostream& out, FileOpenMode mode);

class File {
public:
    virtual ~File() = default;
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Bytes read: 0 at the end of the file, -1 on an error.
    virtual int32_t Read(void* destination, int32_t count) = 0;
    // Bytes written; -1 when nothing could be written.
    virtual int32_t Write(const void* source, int32_t count) = 0;
    // Size in bytes, -1 on an error. The position is left where it was.
    virtual int64_t GetSize() = 0;
    // Position, -1 on an error.
    virtual int64_t Tell() = 0;
    // Returns the new position, -1 on an error.
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual void Flush() = 0;
    // Puts the written bytes on the storage device; false when that failed.
    [[nodiscard]] virtual bool Sync() {
        Flush();
        return true;
    }
};

}  // namespace talvo
