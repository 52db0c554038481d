#pragma once
// A font file opened for FreeType: a stream record reading the engine file on demand. A file that
// begins with the 16-byte font file marker holds the font from byte 16 on.

#include <cstdint>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "foundation/fs/File.h"

namespace talvo::text {

inline constexpr uint8_t kFontFileMarker[16] = {0xEF, 0xBB, 0xBF, 0xF0, 0x9F, 0x8D, 0xBA, 0xF0,
                                                0x9F, 0x8D, 0xBB, 0xF0, 0x9F, 0x8D, 0xBA, 0x0A};

struct FontFileSource {
    std::unique_ptr<File> file;
    int64_t skip = 0;  // 16 after the marker, else 0
    FT_StreamRec stream{};
};

// The stream record reads `file` (owned by the result); null when the file's size cannot be had.
std::unique_ptr<FontFileSource> MakeFontFileSource(std::unique_ptr<File> file);

}  // namespace talvo::text
