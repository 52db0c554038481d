#pragma once
// Where a tiled image's files live: one folder per image under a cache root, one file per tile
// named "<level>_<tile>.<extension>".

#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/path/Path.h"
#include "image/data/ImageTypes.h"

namespace talvo::image {

// "tga", "jpg", "png", "gif"; "png" for a value outside the four.
const char* TileFileExtension(ImageFileFormat format);
Path TileFilePath(const Path& folder, int32_t level, int32_t tile, ImageFileFormat format);
// The cache root joined with the image's name. The name comes from the document, so a name that
// would lead outside the root (absolute, "..", empty) gives no folder.
std::optional<Path> TileCacheFolder(const Path& cacheRoot, std::string_view name);

}  // namespace talvo::image
