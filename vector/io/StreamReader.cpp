#include "vector/io/StreamReader.h"

#include <algorithm>
#include <cstring>

namespace talvo::xvg {

namespace {

// A memory source is lent out in pieces whose counts fit the buffer's int32 counts.
constexpr uint32_t kMostBorrowed = 1u << 30;

}  // namespace

BufferedStreamReader::BufferedStreamReader(IStreamReader* source, int32_t capacity)
    : source_(source), buffer_(static_cast<std::size_t>(capacity)), heldBytes_(buffer_.data()),
      memory_(dynamic_cast<InputMemoryStream*>(source)) {}

int32_t BufferedStreamReader::Read(void* buffer, uint32_t length) {
    if (length == 0) return 0;
    // Counts stay below 2^31 so the result fits its type.
    const uint32_t wanted = std::min<uint32_t>(length, 0x7fffffffu);
    uint32_t delivered = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (delivered < wanted) {
        if (position_ == held_) {
            if (out != nullptr && wanted - delivered >= kDirectReadBytes) {
                // A long read skips the buffer: one copy fewer, and an inflater writes its output
                // in place in larger pieces.
                deliveredBefore_ += held_;
                position_ = 0;
                held_ = 0;
                const int32_t got = ReadPast(out + delivered, wanted - delivered);
                if (got > 0) {
                    deliveredBefore_ += got;
                    delivered += static_cast<uint32_t>(got);
                    continue;
                }
                if (got == 0) break;
            }
            if (!RefillIfEmpty()) break;
        }
        const uint32_t take = std::min<uint32_t>(static_cast<uint32_t>(held_ - position_), wanted - delivered);
        if (out != nullptr) std::memcpy(out + delivered, heldBytes_ + position_, take);
        position_ += static_cast<int32_t>(take);
        delivered += take;
    }
    return static_cast<int32_t>(delivered);
}

bool BufferedStreamReader::RefillIfEmpty() {
    if (position_ < held_) return true;
    deliveredBefore_ += held_;
    position_ = 0;
    held_ = 0;
    const int32_t got = Refill();
    held_ = std::max(got, 0);
    return held_ > 0;
}

bool BufferedStreamReader::PeekAllInPlace(const uint8_t*& bytes, uint32_t& count) {
    if (memory_ == nullptr) return false;
    RefillIfEmpty();
    // A source of more than one borrowed piece does not lie in one place from here.
    if (memory_->Remaining() != 0) return false;
    bytes = Unread();
    count = static_cast<uint32_t>(UnreadCount());
    return true;
}

int32_t BufferedStreamReader::Refill() {
    if (memory_ != nullptr) {
        uint32_t count = 0;
        heldBytes_ = memory_->Borrow(kMostBorrowed, count);
        return static_cast<int32_t>(count);
    }
    if (source_ == nullptr) return 0;
    // A source's read error counts as the end of its data.
    return std::max(source_->Read(buffer_.data(), static_cast<uint32_t>(buffer_.size())), 0);
}

int32_t BufferedStreamReader::ReadPast(uint8_t* out, uint32_t length) {
    if (memory_ != nullptr) {
        uint32_t count = 0;
        const uint8_t* bytes = memory_->Borrow(length, count);
        if (count > 0) std::memcpy(out, bytes, count);
        return static_cast<int32_t>(count);
    }
    if (source_ == nullptr) return 0;
    // A source's read error counts as the end of its data, as in Refill.
    return std::max(source_->Read(out, length), 0);
}

int32_t InputMemoryStream::Read(void* buffer, uint32_t length) {
    if (buffer == nullptr) return 0;
    const uint32_t remaining = size_ - position_;
    if (length > remaining) {
        std::memset(buffer, 0, length);
        length = remaining;
    }
    if (length > 0) std::memcpy(buffer, data_ + position_, length);
    position_ += length;
    return static_cast<int32_t>(length);
}

int32_t SubStream::Read(void* buffer, uint32_t length) {
    if (limit_ != 0) length = std::min(length, limit_ - delivered_);
    if (length == 0) return 0;
    const int32_t got = source_->Read(buffer, length);
    if (got > 0) delivered_ += static_cast<uint32_t>(got);
    return std::max(got, 0);
}

}  // namespace talvo::xvg
