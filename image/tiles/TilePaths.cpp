/*
 * Builds tile file names and image cache folders from a folder, the level and tile numbers, the
 * format and the image name.
 */
#include "image/tiles/TilePaths.h"

#include <string>

namespace talvo::image {

const char* TileFileExtension(ImageFileFormat format) {
    switch (format) {
    case ImageFileFormat::TGA:
        return "tga";
    case ImageFileFormat::JPEG:
        return "jpg";
    case ImageFileFormat::GIF:
        return "gif";
    case ImageFileFormat::PNG:
        break;
    }
    return "png";
}

Path TileFilePath(const Path& folder, int32_t level, int32_t tile, ImageFileFormat format) {
    Path path = folder;
    // Level 3, tile 17 as JPEG gives "3_17.jpg" inside the folder.
    path.Append(std::to_string(level) + "_" + std::to_string(tile) + "." + TileFileExtension(format));
    return path;
}

std::optional<Path> TileCacheFolder(const Path& cacheRoot, std::string_view name) {
    // A name holding a NUL, or whose normalized form StaysUnderRoot rejects, gives no folder.
    // Otherwise the name is appended as given.
    if (name.find('\0') != std::string_view::npos || !StaysUnderRoot(Path::Normalize(name))) return std::nullopt;
    Path folder = cacheRoot;
    folder.Append(name);
    return folder;
}

}  // namespace talvo::image
