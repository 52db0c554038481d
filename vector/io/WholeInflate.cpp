#include "vector/io/WholeInflate.h"

#include <libdeflate.h>

namespace talvo::xvg {
namespace {

// Deflate gives at most 258 bytes for 2 bits of input: no stream inflates to more than 1,032 times
// its compressed size. A header asking for more cannot be true, and its room is never made.
constexpr uint64_t kMostDeflateRatio = 1032;

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

bool InflateWhole(std::span<const uint8_t> compressed, uint32_t length, InflatedBytes& out) {
    if (length == 0 || length > kMostInflatedWhole || length > compressed.size() * kMostDeflateRatio) return false;
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) return false;
    // Left unfilled: only the pages the inflater writes are ever touched.
    auto bytes = std::make_unique_for_overwrite<uint8_t[]>(length);
    size_t inflated = 0;
    if (libdeflate_zlib_decompress(decompressor.get(), compressed.data(), compressed.size(), bytes.get(), length,
                                   &inflated) != LIBDEFLATE_SUCCESS) {
        return false;
    }
    out.bytes = std::move(bytes);
    out.size = static_cast<uint32_t>(inflated);
    return true;
}

}  // namespace talvo::xvg
