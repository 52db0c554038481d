#include "image/tiles/TileFiles.h"

#include <cstring>
#include <memory>

#include "foundation/fs/File.h"
#include "foundation/fs/FileSystem.h"
#include "image/codecs/ImageRegistry.h"

namespace talvo::image {
namespace {

// The IEND chunk: zero length, type, CRC.
constexpr uint8_t kPngEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
constexpr uint8_t kJpegEnd[] = {0xFF, 0xD9};

bool EndsWith(const Path& path, const uint8_t* ending, int32_t size) {
    std::unique_ptr<File> file = FileSystem::Get().OpenFile(path, FS_READ);
    if (!file || file->GetSize() < size || file->Seek(-size, SeekOrigin::End) < 0) return false;
    uint8_t tail[sizeof(kPngEnd)];
    return file->Read(tail, size) == size && std::memcmp(tail, ending, static_cast<size_t>(size)) == 0;
}

bool IsWhole(const Path& path, ImageFileFormat format) {
    switch (format) {
    case ImageFileFormat::PNG:
        return EndsWith(path, kPngEnd, sizeof(kPngEnd));
    case ImageFileFormat::JPEG:
        return EndsWith(path, kJpegEnd, sizeof(kJpegEnd));
    case ImageFileFormat::TGA:
    case ImageFileFormat::GIF:
        break;
    }
    // Written synced, one by one.
    return true;
}

}  // namespace

TileFileState CheckTileFile(const Path& path, int32_t width, int32_t height) {
    if (!FileSystem::Get().Exists(path)) return TileFileState::Missing;
    ImageFileInfo info;
    if (!GetImageFileInfo(path, info) || info.width != width || info.height != height || !IsWhole(path, info.format)) {
        return TileFileState::Damaged;
    }
    return TileFileState::Sound;
}

}  // namespace talvo::image
