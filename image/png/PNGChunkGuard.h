#pragma once
// Watches the chunk headers of a PNG as its bytes pass to libpng and refuses a chunk (other than
// IDAT, which libpng streams) that declares more bytes than the file has left. libpng allocates
// and clears an ancillary chunk's declared length before reading it, so a few hostile bytes
// could otherwise cost gigabytes.

#include <cstddef>
#include <cstdint>

namespace talvo::PNG {

class ChunkGuard {
public:
    // totalSize: bytes of the whole file (from its signature); below 0 when unknown.
    explicit ChunkGuard(int64_t totalSize) : total_(totalSize) {}

    // False once a chunk declares more than the rest of the file.
    bool Feed(const uint8_t* bytes, size_t count);
    bool Failed() const { return failed_; }

private:
    int64_t total_;
    int64_t offset_ = 0;
    int64_t nextHeader_ = 8;  // after the signature
    uint8_t header_[8] = {};
    int32_t headerFill_ = 0;
    bool failed_ = false;
};

}  // namespace talvo::PNG
