#pragma once
// A File on the C library's buffered FILE stream: the portable fallback. It logs nothing; its
// failures show in the results only.

#include <cstdio>
#include <memory>
#include <string>

#include "foundation/fs/File.h"

namespace talvo {

class FileStd final : public File {
public:
    // fopen with "rb", "w+b" or "a+b": an FileOpenMode::FS_APPEND file writes at its end whatever the position.
    static std::unique_ptr<FileStd> Open(const std::string& path, FileOpenMode mode);
    ~FileStd() override;

    int32_t Read(void* destination, int32_t count) override;
    int32_t Write(const void* source, int32_t count) override;
    int64_t GetSize() override;
    int64_t Tell() override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void Flush() override;

private:
    explicit FileStd(std::FILE* stream) : stream_(stream) {}

    std::FILE* stream_;
};

}  // namespace talvo
