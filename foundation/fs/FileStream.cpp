/*
 * Serves reads from a block buffer refilled from the borrowed File, and passes writes straight
 * through. offset_ is the read point in the last block and remaining_ its unread rest. So the
 * logical position is the file's position minus remaining_, and Seek uses that to move inside the
 * block without touching the file.
 */
#include "foundation/fs/FileStream.h"

#include <algorithm>
#include <cstring>

namespace talvo {

// bufferSize_ is declared before buffer_, so the array gets the clamped size of at least 1.
FileStream::FileStream(File& file, int32_t bufferSize)
    : file_(&file), bufferSize_(std::max(bufferSize, 1)), buffer_(new unsigned char[bufferSize_]()) {}

int32_t FileStream::Refill() {
    const int32_t n = file_->Read(buffer_.get(), bufferSize_);
    offset_ = 0;
    // A failed read leaves an empty buffer instead of a negative count. The raw result is still
    // returned, so Read stops.
    remaining_ = std::max(n, 0);
    return n;
}

int32_t FileStream::Read(void* destination, int32_t count) {
    unsigned char* out = static_cast<unsigned char*>(destination);
    int32_t copied = 0;
    while (copied < count) {
        if (remaining_ == 0 && Refill() <= 0) break;
        const int32_t piece = std::min(count - copied, remaining_);
        std::memcpy(out + copied, buffer_.get() + offset_, static_cast<std::size_t>(piece));
        offset_ += piece;
        remaining_ -= piece;
        copied += piece;
    }
    return copied;
}

int32_t FileStream::Write(const void* source, int32_t count) {
    return file_->Write(source, count);
}

int64_t FileStream::GetSize() {
    return file_->GetSize();
}

int64_t FileStream::GetPosition() {
    const int64_t filePosition = file_->Tell();
    return filePosition < 0 ? -1 : filePosition - remaining_;
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
    const int64_t current = GetPosition();
    if (current < 0) return -1;
    int64_t target;
    if (origin == SeekOrigin::Begin) {
        target = offset;
    } else if (origin == SeekOrigin::End) {
        const int64_t size = file_->GetSize();
        if (size < 0) return -1;
        target = size + offset;
    } else {
        target = current + offset;
    }
    const int64_t move = target - current;
    // The target stays buffered when the move is between -offset_ and remaining_. At offset_ 30
    // and remaining_ 70, a seek back by 20 stays in the block, while a move of 90 drops the buffer
    // and seeks the file.
    if (move >= -offset_ && move <= remaining_) {
        offset_ += static_cast<int32_t>(move);
        remaining_ -= static_cast<int32_t>(move);
        return target;
    }
    offset_ = 0;
    remaining_ = 0;
    return file_->Seek(target, SeekOrigin::Begin);
}

}  // namespace talvo
