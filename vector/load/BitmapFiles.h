#pragma once
// The image files a SWF's bitmaps are extracted into: "<id>.<ext>" in the image folder, each
// written whole under a temporary name and renamed into place, and reused by later loads only
// when it still decodes.

#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/path/Path.h"
#include "vector/model/FrameDef.h"

namespace talvo::xvg {

Path BitmapFilePath(const Path& folder, int32_t id, std::string_view extension);

// The file exists and decodes as an image; `image` gets its path and size. A file that does not
// decode (cut short, or not an image) is not trusted: the caller writes it again.
[[nodiscard]] bool ReuseBitmapFile(const Path& path, ImageDef& image);

// The whole byte run under a temporary name, then renamed over `path`.
[[nodiscard]] bool WriteBitmapFile(const Path& path, std::span<const uint8_t> bytes);

// The file's size read back from its header.
[[nodiscard]] bool MeasureBitmapFile(const Path& path, ImageDef& image);

// The size of an image held in memory, without a file: an empty path, and 0 x 0 (logged) when no
// decoder can read the bytes.
ImageDef MeasureBitmapInMemory(std::span<const uint8_t> bytes);

}  // namespace talvo::xvg
