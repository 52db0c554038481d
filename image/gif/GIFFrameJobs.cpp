/*
 * Scans a GIF once to build a frame table, then decodes any one frame's palette indices by
 * reopening the file and seeking to the offset the scan stored. The scan collects extension
 * records, hands them to each frame so its graphics control can be read, and skips the compressed
 * pixels instead of decoding them. The image job relies on giflib reading the header and global
 * colour table at open, so only the descriptor and pixel data must follow the seek.
 */
#include "image/gif/GIFFrameJobs.h"

#include <memory>

#include "foundation/fs/FileStream.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "image/gif/GIFSupport.h"

namespace talvo::image {
namespace {

// Flattens a colour map to R, G, B bytes in table order: 2 colours give 6 bytes, and a null map
// gives an empty vector.
std::vector<uint8_t> PaletteBytes(const ColorMapObject* map) {
    std::vector<uint8_t> bytes;
    if (map == nullptr) return bytes;
    for (int i = 0; i < map->ColorCount; ++i) {
        bytes.push_back(map->Colors[i].Red);
        bytes.push_back(map->Colors[i].Green);
        bytes.push_back(map->Colors[i].Blue);
    }
    return bytes;
}

// Reads and discards the frame's compressed sub-blocks so the stream lands on the next record;
// giflib marks the last block by setting block to null.
bool SkipImageData(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return false;
    while (block != nullptr) {
        if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
    }
    return true;
}

}  // namespace

// Only the background and previous methods get their own values; unspecified, do-not-dispose and
// any other code become None.
GIFDisposal MapGIFDisposal(int32_t method) {
    switch (method) {
    case DISPOSE_BACKGROUND:
        return GIFDisposal::RestoreBackground;
    case DISPOSE_PREVIOUS:
        return GIFDisposal::RestorePrevious;
    default:
        return GIFDisposal::None;
    }
}

GIFInfoLoadJobResult GIFInfoLoadJob::Execute(Path path, const std::atomic<bool>& cancelled) {
    GIFInfoLoadJobResult result;
    std::unique_ptr<File> file = FileSystem::Get().OpenFile(path, FileOpenMode::FS_READ);
    if (!file) {
        log::Error("GIFInfoLoadJob::Execute: couldn't open %s", path);
        return result;
    }
    FileStream stream(*file, kBufferSize);
    GIF::FileHandle gif;
    if (!gif.Open(stream)) {
        log::Error("GIFInfoLoadJob::Execute: %s is not a valid GIF file", path);
        return result;
    }
    GifFileType* g = gif.get();
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    // Cancellation is checked between records only, and a cancelled scan returns with failed still
    // set.
    while (!cancelled.load() && DGifGetRecordType(g, &type) == GIF_OK) {
        if (type == EXTENSION_RECORD_TYPE) {
            if (!GIF::ReadExtensions(g)) {
                log::Error("GIFInfoLoadJob::Execute: %s is invalid", path);
                return result;
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            // DGifGetRecordType has already consumed the separator byte, so this offset points at
            // the descriptor's fields, where the image job seeks before DGifGetImageDesc.
            const int64_t fileOffset = stream.GetPosition();
            if (DGifGetImageDesc(g) != GIF_OK) {
                log::Error("GIFInfoLoadJob::Execute: %s is invalid", path);
                return result;
            }
            // Must come before DGifSavedExtensionToGCB, which searches the saved image's blocks,
            // not the pending list.
            GIF::AttachExtensions(g);
            const SavedImage& saved = g->SavedImages[g->ImageCount - 1];
            // Screen size, background and global palette are fixed once the file is open, so they
            // are copied with the first frame only.
            if (result.frames.empty()) {
                result.width = static_cast<uint32_t>(g->SWidth);
                result.height = static_cast<uint32_t>(g->SHeight);
                result.backgroundIndex = static_cast<uint32_t>(g->SBackGroundColor);
                result.globalPalette = PaletteBytes(g->SColorMap);
            }
            GIFFrameInfo frame;
            frame.x = static_cast<uint32_t>(saved.ImageDesc.Left);
            frame.y = static_cast<uint32_t>(saved.ImageDesc.Top);
            frame.width = static_cast<uint32_t>(saved.ImageDesc.Width);
            frame.height = static_cast<uint32_t>(saved.ImageDesc.Height);
            frame.palette = PaletteBytes(saved.ImageDesc.ColorMap);
            GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
            // Without a readable graphics control the frame keeps no disposal, zero delay and
            // transparent index -1.
            if (DGifSavedExtensionToGCB(g, g->ImageCount - 1, &control) == GIF_OK) {
                frame.disposal = MapGIFDisposal(control.DisposalMode);
                frame.delay = control.DelayTime;
                frame.transparentIndex = control.TransparentColor;
            }
            if (!SkipImageData(g)) {
                log::Error("GIFInfoLoadJob::Execute: %s is invalid", path);
                return result;
            }
            frame.fileOffset = static_cast<uint32_t>(fileOffset);
            result.frames.push_back(std::move(frame));
        } else if (type == TERMINATE_RECORD_TYPE) {
            if (result.frames.empty()) {
                log::Error("GIFInfoLoadJob::Execute: %s has no image data", path);
                return result;
            }
            // Only the trailer reached with at least one frame clears failed; a read error or the
            // end of input leaves it set.
            result.failed = false;
            return result;
        }
    }
    return result;
}

GIFImageLoadJobResult GIFImageLoadJob::Execute(Input input, const std::atomic<bool>&) {
    GIFImageLoadJobResult result;
    std::unique_ptr<File> file = FileSystem::Get().OpenFile(input.path, FileOpenMode::FS_READ);
    if (!file) {
        log::Error("GIFImageLoadJob::Execute: couldn't open %s", input.path);
        return result;
    }
    FileStream stream(*file, GIFInfoLoadJob::kBufferSize);
    GIF::FileHandle gif;
    if (!gif.Open(stream)) {
        log::Error("GIFImageLoadJob::Execute: %s is not a valid GIF file", input.path);
        return result;
    }
    GifFileType* g = gif.get();
    // A seek that lands anywhere but the stored offset, or a descriptor giflib rejects, yields
    // empty pixels.
    if (stream.Seek(input.fileOffset, SeekOrigin::Begin) != input.fileOffset || DGifGetImageDesc(g) != GIF_OK) {
        return result;
    }
    const int32_t width = g->Image.Width;
    const int32_t height = g->Image.Height;
    ImageDataPtr pixels = ImageDataPtr::Create(width, height, 1, ImageAllocPadding::Exact);
    if (!pixels) return result;
    // One byte a pixel from the start of the pixel area: rows `width` bytes apart.
    uint8_t* indices = pixels->Pixels();
    // Interlaced lines come in four passes (rows 0, 8, 16…; then 4, 12…; then 2, 6, 10…; then
    // every odd row), and each is written at its true row.
    if (g->Image.Interlace) {
        constexpr int32_t kStart[4] = {0, 4, 2, 1};
        constexpr int32_t kStep[4] = {8, 8, 4, 2};
        for (int32_t pass = 0; pass < 4; ++pass) {
            for (int32_t row = kStart[pass]; row < height; row += kStep[pass]) {
                if (DGifGetLine(g, indices + static_cast<int64_t>(row) * width, width) != GIF_OK) return result;
            }
        }
    } else if (DGifGetLine(g, indices, width * height) != GIF_OK) {
        return result;
    }
    result.pixels = std::move(pixels);
    return result;
}

}  // namespace talvo::image
