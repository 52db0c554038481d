#include "image/tiles/TileFiles.h"

#include "foundation/fs/FileSystem.h"
#include "image/codecs/ImageRegistry.h"

namespace talvo::image {

TileFileState CheckTileFile(const Path& path, int32_t width, int32_t height) {
    if (!FileSystem::Get().Exists(path)) return TileFileState::Missing;
    ImageFileInfo info;
    if (!GetImageFileInfo(path, info) || info.width != width || info.height != height) return TileFileState::Damaged;
    return TileFileState::Sound;
}

}  // namespace talvo::image
