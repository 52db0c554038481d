/*
 * Tracks the byte offset across any number of Feed calls and skips each chunk's data and CRC. It
 * assembles the 8-byte length-and-type header even when the header is split between calls, and the
 * first oversized declaration latches failed_ for good.
 */
#include "image/png/PNGChunkGuard.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/Log.h"

namespace talvo::PNG {

bool ChunkGuard::Feed(const uint8_t* bytes, size_t count) {
    // A total below zero means the loop never runs, so a file of unknown size passes unchecked.
    while (count > 0 && !failed_ && total_ >= 0) {
        if (offset_ < nextHeader_) {
            const auto skip = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), nextHeader_ - offset_));
            bytes += skip;
            count -= skip;
            offset_ += static_cast<int64_t>(skip);
            continue;
        }
        header_[headerFill_++] = *bytes++;
        --count;
        ++offset_;
        if (headerFill_ < 8) continue;
        headerFill_ = 0;
        const uint32_t length = uint32_t{header_[0]} << 24 | uint32_t{header_[1]} << 16 | uint32_t{header_[2]} << 8 | header_[3];
        // After the signature and the first header, offset_ is 16; with total_ 100, left is 100 −
        // 16 − 4 = 80, so a declared length of 81 fails.
        const int64_t left = total_ - offset_ - 4;  // data and CRC after this header
        if (std::memcmp(header_ + 4, "IDAT", 4) != 0 && int64_t{length} > left) {
            log::Error("PNG: a chunk declares %d bytes, more than the file holds", length);
            failed_ = true;
        }
        nextHeader_ = offset_ + length + 4;
    }
    return !failed_;
}

}  // namespace talvo::PNG
