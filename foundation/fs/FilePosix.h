#pragma once
// A File on a POSIX file descriptor: reads and writes go straight to the descriptor, failures are
// logged with the path and the errno value.

#include <memory>
#include <string>

#include "foundation/fs/File.h"

namespace talvo {

class FilePosix final : public File {
public:
    // Opens a native path. FileOpenMode::FS_APPEND starts at position 0 like the other modes; the file system
    // moves such a file to its end. Logs and returns null on failure.
    static std::unique_ptr<FilePosix> Open(const std::string& path, FileOpenMode mode);
    // Creates a file for reading and writing that must not exist yet, never through a symbolic
    // link, with exactly the permission bits given (those of a plain create for -1).
    static std::unique_ptr<FilePosix> CreateNew(const std::string& path, int32_t permissions);
    ~FilePosix() override;

    int32_t Read(void* destination, int32_t count) override;
    int32_t Write(const void* source, int32_t count) override;
    int64_t GetSize() override;
    int64_t Tell() override;
    // Any origin other than 0 and 1 seeks from the end.
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void Flush() override {}
    bool Sync() override;

    const std::string& GetPath() const { return path_; }

private:
    FilePosix(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::string path_;  // kept for messages
};

}  // namespace talvo
