#include "image/tiles/TileFiles.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/fs/File.h"
#include "foundation/fs/FileSystem.h"
#include "image/codecs/ImageRegistry.h"

namespace talvo::image {
namespace {

// The IEND chunk: zero length, type, CRC.
constexpr uint8_t kPngEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
// A tile is at most a few megabytes (a 512-pixel tile with its borders, 4 bytes a pixel, stored
// uncompressed at worst): anything far larger is not one of ours.
constexpr int64_t kMaxTileFileBytes = int64_t{64} << 20;
constexpr uint8_t kJpegEnd[] = {0xFF, 0xD9};

bool EndsWith(const Path& path, const uint8_t* ending, int32_t size) {
    std::unique_ptr<File> file = FileSystem::Get().OpenFile(path, FileOpenMode::FS_READ);
    if (!file || file->GetSize() < size || file->Seek(-size, SeekOrigin::End) < 0) return false;
    uint8_t tail[sizeof(kPngEnd)];
    return file->Read(tail, size) == size && std::memcmp(tail, ending, static_cast<size_t>(size)) == 0;
}

uint32_t ReadU32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Every chunk after the signature is whole and its CRC agrees, and the last one is IEND with
// nothing after it. Damage inside a tile's data would otherwise be trusted for ever.
bool PngChunksAreSound(const Path& path) {
    std::unique_ptr<File> file = FileSystem::Get().OpenFile(path, FileOpenMode::FS_READ);
    if (!file) return false;
    const int64_t size = file->GetSize();
    constexpr int64_t kSignature = 8;
    if (size < kSignature + static_cast<int64_t>(sizeof(kPngEnd)) || size > kMaxTileFileBytes) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file->Read(bytes.data(), static_cast<int32_t>(size)) != size) return false;
    int64_t at = kSignature;
    while (size - at >= 12) {
        const int64_t length = ReadU32(&bytes[static_cast<size_t>(at)]);
        if (length > size - at - 12) return false;
        const uint8_t* typeAndData = &bytes[static_cast<size_t>(at + 4)];
        const uint32_t stored = ReadU32(typeAndData + 4 + length);
        if (static_cast<uint32_t>(crc32(0, typeAndData, static_cast<uInt>(4 + length))) != stored) return false;
        at += 12 + length;
        if (std::memcmp(typeAndData, "IEND", 4) == 0) return at == size;
    }
    return false;
}

bool IsWhole(const Path& path, ImageFileFormat format) {
    switch (format) {
    case ImageFileFormat::PNG:
        return PngChunksAreSound(path);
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
