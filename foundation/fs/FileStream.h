#pragma once
// Buffered reading over an open File (borrowed: the stream neither closes nor outlives it).
// Writes go straight to the file at its own position; use a stream either for reading or writing.

#include <cstdint>
#include <memory>

#include "foundation/fs/File.h"
#include "foundation/fs/Stream.h"

namespace talvo {

class FileStream final : public Stream {
public:
    FileStream(File& file, int32_t bufferSize);

    int32_t Read(void* destination, int32_t count) override;
    int32_t Write(const void* source, int32_t count) override;
    int64_t GetMaxSize() override { return -1; }
    int64_t GetSize() override;
    int64_t GetPosition() override;
    // Moves inside the buffer when the target is there; otherwise drops it and seeks the file.
    // Returns the new position, -1 when the file cannot seek there.
    int64_t Seek(int64_t offset, SeekOrigin origin) override;

    // Reads the next block, dropping what was left of the buffer. Returns File::Read's result.
    int32_t Refill();
    // The size of the last block read.
    int32_t GetBufferedSize() const { return offset_ + remaining_; }

private:
    File* file_;
    int32_t bufferSize_;
    int32_t remaining_ = 0;  // unread bytes left in the buffer
    int32_t offset_ = 0;     // read position inside the buffer
    std::unique_ptr<unsigned char[]> buffer_;
};

}  // namespace talvo
