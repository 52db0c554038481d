/*
 * Walks a GIF's records up to its first image. Extensions are collected on the way, and a trailer
 * before any image ends in success. The first descriptor leads to the header callback and then
 * row-by-row decoding through a 256-entry RGBA palette. Pending extensions are attached to that
 * image so its transparent index can be found.
 */
#include "image/gif/GIFReader.h"

#include <cstring>
#include <vector>

#include "foundation/log/Log.h"
#include "image/gif/GIFSupport.h"

namespace talvo::GIF {
namespace {

// Steps 0 to 3 of the interlaced row order: start row and step.
constexpr int32_t kPassStart[4] = {0, 4, 2, 1};
constexpr int32_t kPassStep[4] = {8, 8, 4, 2};

// giflib's own failures are logged once here, with its text.
bool Failed(const FileHandle& handle) {
    log::Error("GIF::ReadProgressive: %s", handle.GetErrorText());
    return false;
}

// readRow returns -1 on a giflib error, 0 when onRow asks to stop (a success) and 1 to go on; the
// index and RGBA buffers are reused for every row.
bool ReadRows(FileHandle& handle, const image::ImageFileInfo& info, const Palette& palette, const RowFunction& onRow) {
    GifFileType* gif = handle.get();
    std::vector<GifPixelType> indices(static_cast<size_t>(info.width));
    std::vector<uint32_t> rgba(static_cast<size_t>(info.width));
    auto readRow = [&](int32_t y) {
        if (DGifGetLine(gif, indices.data(), info.width) != GIF_OK) return -1;
        // Indices are bytes and the palette has 256 entries, so every index a file holds has an
        // entry.
        for (int32_t x = 0; x < info.width; ++x) rgba[static_cast<size_t>(x)] = palette[indices[static_cast<size_t>(x)]];
        return onRow(y, reinterpret_cast<const uint8_t*>(rgba.data())) ? 1 : 0;
    };
    const int32_t passes = info.interlaced ? 4 : 1;
    // Example: with a height of 10, interlaced rows arrive as 0, 8, then 4, then 2, 6, then 1, 3,
    // 5, 7, 9.
    for (int32_t pass = 0; pass < passes; ++pass) {
        const int32_t start = info.interlaced ? kPassStart[pass] : 0;
        const int32_t step = info.interlaced ? kPassStep[pass] : 1;
        for (int32_t y = start; y < info.height; y += step) {
            const int result = readRow(y);
            if (result < 0) return Failed(handle);
            if (result == 0) return true;
        }
    }
    return true;
}

bool ReadFirstImage(FileHandle& handle, const HeaderFunction& onHeader, const RowFunction& onRow) {
    GifFileType* gif = handle.get();
    if (DGifGetImageDesc(gif) != GIF_OK) return Failed(handle);
    // Must come before GetTransparentIndex, which reads only the extensions attached to the saved
    // image.
    AttachExtensions(gif);
    const SavedImage& image = gif->SavedImages[gif->ImageCount - 1];
    const ColorMapObject* map = GetColorMap(gif, image);
    if (map == nullptr) {
        log::Error("GIF::ReadProgressive: the image has no colour map");
        return false;
    }
    const int32_t transparent = GetTransparentIndex(image);
    const image::ImageFileInfo info{
        .width = image.ImageDesc.Width,
        .height = image.ImageDesc.Height,
        .interlaced = image.ImageDesc.Interlace,
        .channels = GetChannelCount(*map, transparent),
        .format = image::ImageFileFormat::GIF,
        .orientation = image::ImageOrientation::None,
    };
    if (info.width < 1 || info.height < 1) {
        log::Error("GIF::ReadProgressive: image of %dx%d pixels", info.width, info.height);
        return false;
    }
    // A header the caller refuses ends the read as a success, before the palette is built or any
    // row decoded.
    if (!onHeader(info)) return true;
    Palette palette;
    BuildPalette(*map, transparent, palette);
    return ReadRows(handle, info, palette, onRow);
}

}  // namespace

bool ReadProgressive(Stream& stream, const HeaderFunction& onHeader, const RowFunction& onRow) {
    FileHandle handle;
    if (!handle.Open(stream)) return false;
    GifFileType* gif = handle.get();
    // Any number of extension records may precede the image, and record kinds not listed are
    // skipped.
    while (true) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return Failed(handle);
        switch (type) {
        case UNDEFINED_RECORD_TYPE:
        case SCREEN_DESC_RECORD_TYPE:
            log::Error("GIF::ReadProgressive: unexpected record %d", static_cast<int32_t>(type));
            return false;
        case EXTENSION_RECORD_TYPE:
            if (!ReadExtensions(gif)) return Failed(handle);
            break;
        case TERMINATE_RECORD_TYPE:
            return true;
        case IMAGE_DESC_RECORD_TYPE:
            return ReadFirstImage(handle, onHeader, onRow);
        default:
            break;
        }
    }
}

}  // namespace talvo::GIF
