/*
 * Reads copy from the vector at position_, writes insert there, and Seek moves only position_. The
 * vector grows only through Write.
 */
#include "foundation/fs/VectorStreamWrapper.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace talvo {

int32_t VectorStreamWrapper::Read(void* destination, int32_t count) {
    // A position at or past the end makes n zero or negative, so the read returns 0.
    const int64_t n = std::min<int64_t>(count, GetSize() - position_);
    if (n <= 0) return 0;
    std::memcpy(destination, vector_->data() + position_, static_cast<std::size_t>(n));
    position_ += static_cast<int32_t>(n);
    return static_cast<int32_t>(n);
}

int32_t VectorStreamWrapper::Write(const void* source, int32_t count) {
    if (count <= 0) return 0;
    // position_ is an int32, so a write that would carry it past INT32_MAX is refused with -1
    // before the vector changes.
    if (static_cast<int64_t>(position_) + count > std::numeric_limits<int32_t>::max()) return -1;
    const std::size_t at = static_cast<std::size_t>(position_);
    if (vector_->size() < at) vector_->resize(at, 0);
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    vector_->insert(vector_->begin() + static_cast<std::ptrdiff_t>(at), bytes, bytes + count);
    position_ += count;
    return count;
}

int64_t VectorStreamWrapper::Seek(int64_t offset, SeekOrigin origin) {
    const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::End ? GetSize() : position_;
    // Seeking never resizes the vector, and results below 0 clamp to 0. A later Write fills any
    // gap with zeros.
    position_ = static_cast<int32_t>(std::clamp<int64_t>(base + offset, 0, std::numeric_limits<int32_t>::max()));
    return position_;
}

}  // namespace talvo
