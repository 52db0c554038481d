#pragma once
// Stores nothing and counts the bytes written: serialising into it gives the size the data will take.

#include <cstdint>

#include "foundation/fs/Stream.h"

namespace talvo {

class SizeCalculatorStream final : public Stream {
public:
    int32_t Read(void*, int32_t count) override { return count; }  // stores nothing
    int32_t Write(const void*, int32_t count) override;
    int64_t GetMaxSize() override { return -1; }
    int64_t GetSize() override { return count_; }
    int64_t GetPosition() override { return count_; }
    // From the end is not supported: logged, and the count becomes 0.
    int64_t Seek(int64_t offset, SeekOrigin origin) override;

private:
    int32_t count_ = 0;
};

}  // namespace talvo
