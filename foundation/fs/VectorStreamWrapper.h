#pragma once
// A stream over a borrowed std::vector<uint8_t> that must outlive it. Writing inserts at the
// position (bytes after it move back; at the end it appends), zero-filling any gap first.

#include <cstdint>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "foundation/fs/Stream.h"

namespace talvo {

class VectorStreamWrapper final : public Stream, private NonCopyable {
public:
    explicit VectorStreamWrapper(std::vector<uint8_t>& vector) : vector_(&vector) {}

    int32_t Read(void* destination, int32_t count) override;
    int32_t Write(const void* source, int32_t count) override;
    int64_t GetMaxSize() override { return -1; }
    int64_t GetSize() override { return static_cast<int64_t>(vector_->size()); }
    int64_t GetPosition() override { return position_; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override;

private:
    std::vector<uint8_t>* vector_;
    int32_t position_ = 0;
};

}  // namespace talvo
