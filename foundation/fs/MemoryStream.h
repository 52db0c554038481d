#pragma once
// A stream over bytes in memory: an owned buffer that grows by whole growth steps, a writable view
// of an external buffer (never grows), or a read-only view. Copying copies an owned buffer and
// shares a view; moving takes the buffer and leaves the source empty and read-only.

#include <cstdint>
#include <memory>

#include "foundation/fs/Stream.h"

namespace talvo {

class MemoryStream final : public Stream {
public:
    static constexpr int32_t kDefaultGrowthStep = 16384;

    MemoryStream() = default;  // empty and read-only
    MemoryStream(int32_t capacity, int32_t growthStep);
    MemoryStream(const uint8_t* data, int32_t size);
    MemoryStream(uint8_t* data, int32_t length, int32_t capacity);
    MemoryStream(const MemoryStream& other);
    MemoryStream(MemoryStream&& other) noexcept;
    MemoryStream& operator=(const MemoryStream& other);
    MemoryStream& operator=(MemoryStream&& other) noexcept;
    ~MemoryStream() override = default;

    int32_t Read(void* destination, int32_t count) override;
    int32_t Write(const void* source, int32_t count) override;
    int64_t GetMaxSize() override { return owned_ ? -1 : capacity_; }
    int64_t GetSize() override { return length_; }
    int64_t GetPosition() override { return position_; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t WriteStream(Stream& source, int32_t count) override;

    // Become a read-only or a writable view at position 0, releasing an owned buffer.
    void SetData(const uint8_t* data, int32_t size);
    void SetWritableData(uint8_t* data, int32_t length, int32_t capacity);
    // Release an owned buffer; empty and read-only afterwards.
    void Reset();

    const uint8_t* GetData() const { return data_; }
    uint8_t* WritableData();  // null (and logged) for a read-only stream
    bool IsWritable() const { return writable_; }
    int32_t GetCapacity() const { return capacity_; }
    void SetGrowthStep(int32_t step);
    // Grows an owned buffer so that `count` bytes fit at the position. False when they cannot.
    bool Reserve(int32_t count);

private:
    // How many of `count` bytes can be stored at the position, growing an owned buffer as needed.
    int32_t MakeRoom(int32_t count);

    uint8_t* data_ = nullptr;
    std::unique_ptr<uint8_t[]> owned_;  // set when data_ is our own buffer
    int32_t position_ = 0;
    int32_t length_ = 0;
    int32_t capacity_ = 0;
    int32_t growthStep_ = kDefaultGrowthStep;
    bool writable_ = false;
};

}  // namespace talvo
