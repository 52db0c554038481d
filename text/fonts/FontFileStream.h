#pragma once
// A font file opened for FreeType. A file that begins with the 16-byte font file marker holds the
// font from byte 16 on. A font of ordinary size is read whole, in one read, when it is opened:
// FreeType reads a face in hundreds of small pieces, each a trip to the disk where the bundle lies
// on slow storage (a network share), all on the thread that lays out the text. Only a very large
// file is read on demand.

#include <cstdint>
#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "foundation/fs/File.h"

namespace talvo::text {

inline constexpr uint8_t kFontFileMarker[16] = {0xEF, 0xBB, 0xBF, 0xF0, 0x9F, 0x8D, 0xBA, 0xF0,
                                                0x9F, 0x8D, 0xBB, 0xF0, 0x9F, 0x8D, 0xBA, 0x0A};

// Files up to this size are kept in memory whole (the largest usual faces, full CJK sets, take
// some 20 MB).
inline constexpr int64_t kWholeFontFileBytes = int64_t{64} << 20;

struct FontFileSource {
    // The whole file, or empty when it is read on demand from `file`.
    std::vector<uint8_t> bytes;
    std::unique_ptr<File> file;
    int64_t skip = 0;  // 16 after the marker, else 0
    FT_StreamRec stream{};
};

// The stream record for `file`; null when the file's size cannot be had or it cannot be read.
std::unique_ptr<FontFileSource> MakeFontFileSource(std::unique_ptr<File> file);

}  // namespace talvo::text
