/*
 * Implements MemoryStream over one data_ pointer in three modes: owned_ set means a growable
 * private buffer, writable_ without owned_ means an external buffer fixed at capacity_, and
 * neither means a read-only view. Writes pass through MakeRoom, which reports how many bytes fit
 * or reallocates the owned buffer and copies its first length_ bytes. Reads and seeks never
 * allocate.
 */
#include "foundation/fs/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/log/Log.h"

namespace talvo {
namespace {

constexpr int64_t kMaxBuffer = std::numeric_limits<int32_t>::max();

// The buffer is zero-filled and at least one byte, so even an empty stream gets a non-null buffer.
// For example, capacity 0 allocates 1 byte while capacity_ stays 0.
std::unique_ptr<uint8_t[]> Allocate(int32_t capacity) {
    return std::unique_ptr<uint8_t[]>(new uint8_t[static_cast<std::size_t>(std::max(capacity, 1))]());
}

}  // namespace

MemoryStream::MemoryStream(int32_t capacity, int32_t growthStep)
    : owned_(Allocate(std::max(capacity, 0))), capacity_(std::max(capacity, 0)), writable_(true) {
    data_ = owned_.get();
    SetGrowthStep(growthStep);
}

MemoryStream::MemoryStream(const uint8_t* data, int32_t size) {
    SetData(data, size);
}

MemoryStream::MemoryStream(uint8_t* data, int32_t length, int32_t capacity) {
    SetWritableData(data, length, capacity);
}

MemoryStream::MemoryStream(const MemoryStream& other)
    : Stream(other),
      data_(other.data_),
      position_(other.position_),
      length_(other.length_),
      capacity_(other.capacity_),
      growthStep_(other.growthStep_),
      writable_(other.writable_) {
    // A view keeps pointing at the same external bytes. Only an owned buffer is duplicated, at the
    // same capacity, copying just length_ bytes.
    if (other.owned_) {
        owned_ = Allocate(capacity_);
        std::memcpy(owned_.get(), other.data_, static_cast<std::size_t>(length_));
        data_ = owned_.get();
    }
}

MemoryStream::MemoryStream(MemoryStream&& other) noexcept
    : Stream(other),
      data_(other.data_),
      owned_(std::move(other.owned_)),
      position_(other.position_),
      length_(other.length_),
      capacity_(other.capacity_),
      growthStep_(other.growthStep_),
      writable_(other.writable_) {
    other.data_ = nullptr;
    other.Reset();
}

MemoryStream& MemoryStream::operator=(const MemoryStream& other) {
    if (this != &other) *this = MemoryStream(other);
    return *this;
}

MemoryStream& MemoryStream::operator=(MemoryStream&& other) noexcept {
    if (this != &other) {
        owned_ = std::move(other.owned_);
        data_ = other.data_;
        position_ = other.position_;
        length_ = other.length_;
        capacity_ = other.capacity_;
        growthStep_ = other.growthStep_;
        writable_ = other.writable_;
        other.data_ = nullptr;
        other.Reset();
    }
    return *this;
}

void MemoryStream::SetData(const uint8_t* data, int32_t size) {
    owned_.reset();
    data_ = const_cast<uint8_t*>(data);  // never written: writable_ stays false
    position_ = 0;
    // A null pointer gives an empty view whatever size says, and a negative size gives 0.
    length_ = capacity_ = data != nullptr ? std::max(size, 0) : 0;
    writable_ = false;
}

void MemoryStream::SetWritableData(uint8_t* data, int32_t length, int32_t capacity) {
    owned_.reset();
    data_ = data;
    position_ = 0;
    length_ = data != nullptr ? std::max(length, 0) : 0;
    // Capacity is never below the length. For example, length 10 with capacity 4 gives a capacity_
    // of 10.
    capacity_ = data != nullptr ? std::max({length, capacity, 0}) : 0;
    writable_ = data != nullptr;
}

void MemoryStream::Reset() {
    owned_.reset();
    data_ = nullptr;
    position_ = length_ = capacity_ = 0;
    writable_ = false;
}

uint8_t* MemoryStream::WritableData() {
    if (!writable_) {
        log::Error("MemoryStream::WritableData: attempted to access read-only stream");
        return nullptr;
    }
    return data_;
}

void MemoryStream::SetGrowthStep(int32_t step) {
    growthStep_ = std::max(step, 1);
}

bool MemoryStream::Reserve(int32_t count) {
    return MakeRoom(count) == count;
}

int32_t MemoryStream::MakeRoom(int32_t count) {
    const int64_t needed = int64_t{position_} + count;
    if (needed <= capacity_) return count;
    // An external buffer never grows, so this returns whatever fits between the position and
    // capacity_, which can be fewer than count.
    if (!owned_) return std::max(capacity_ - position_, 0);
    // Whole growth steps, always more than needed.
    const int64_t grown = int64_t{growthStep_} * (needed / growthStep_ + 1);
    if (grown > kMaxBuffer) return std::max(capacity_ - position_, 0);
    std::unique_ptr<uint8_t[]> bigger = Allocate(static_cast<int32_t>(grown));
    std::memcpy(bigger.get(), data_, static_cast<std::size_t>(length_));
    owned_ = std::move(bigger);
    data_ = owned_.get();
    capacity_ = static_cast<int32_t>(grown);
    return count;
}

int32_t MemoryStream::Read(void* destination, int32_t count) {
    // Reads stop at length_, not capacity_. A position past the end after a seek, or a
    // non-positive count, gives 0.
    const int32_t n = std::min(count, length_ - position_);
    if (n <= 0) return 0;
    std::memcpy(destination, data_ + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

int32_t MemoryStream::Write(const void* source, int32_t count) {
    if (!writable_) {
        log::Error("MemoryStream::Write: attempted to write to a read-only stream");
        return -1;
    }
    // On an external buffer n may be less than count, and the position advances by n only.
    const int32_t n = MakeRoom(std::max(count, 0));
    if (n > 0) std::memcpy(data_ + position_, source, static_cast<std::size_t>(n));
    position_ += n;
    // Writing after a seek past the end extends length_ over the gap. In an owned buffer the gap
    // bytes are zero, since bytes past length_ there are never written.
    length_ = std::max(length_, position_);
    return n;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    // Begin, Current and End are relative to 0, position_ and length_. The sum is clamped, so
    // Seek(-5, Begin) gives 0.
    const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::End ? length_ : position_;
    const int64_t upper = owned_ ? kMaxBuffer : capacity_;  // an owned buffer grows when written there
    position_ = static_cast<int32_t>(std::clamp<int64_t>(base + offset, 0, upper));
    return position_;
}

int64_t MemoryStream::WriteStream(Stream& source, int32_t count) {
    if (!writable_) {
        log::Error("MemoryStream::WriteStream: attempted to write to a read-only stream");
        return -1;
    }
    // Copying a stream into itself leaves the bytes unchanged. It only moves the position by up to
    // count, clamped, and returns how far it moved.
    if (&source == this) {
        const int64_t before = position_;
        return Seek(count, SeekOrigin::Current) - before;
    }
    // No room is made for bytes the source does not have.
    const int64_t available = source.GetSize() - source.GetPosition();
    const int32_t wanted = static_cast<int32_t>(std::min<int64_t>(count, std::max<int64_t>(available, 0)));
    if (wanted < 1) return 0;
    const int32_t room = MakeRoom(wanted);
    if (room < 1) return 0;
    // The source reads straight into the buffer. If it delivers fewer than room bytes, only those
    // advance the position and length.
    const int32_t n = source.Read(data_ + position_, room);
    if (n <= 0) return 0;
    position_ += n;
    length_ = std::max(length_, position_);
    return n;
}

}  // namespace talvo
