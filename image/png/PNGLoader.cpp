/*
 * Implements the ImageLoader interface for PNG on top of PNGReader's functions and libpng's
 * simplified API. Whole-picture loads first run a ChunkGuard over the complete buffer, then send
 * 16-bit files to PNG::ReadImage and every other file to png_image. Header queries and progressive
 * loads go through PNG::GetImageInfo and PNG::ReadProgressive on a stream.
 */
#include "image/png/PNGLoader.h"

#include <png.h>

#include "foundation/fs/FileStream.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/Log.h"
#include "image/codecs/LoaderInput.h"
#include "image/png/PNGChunkGuard.h"
#include "image/png/PNGReader.h"

namespace talvo::image {
namespace {

bool LoadRows(Stream& stream, ImageLoaderCallbacks& callbacks) {
    return PNG::ReadProgressive(
        stream, [&](const ImageFileInfo& info) { return callbacks.OnImageInfo(info) && !info.interlaced; },
        [&](int32_t, int32_t, const uint8_t* row) { return callbacks.OnRows(row); });
}

}  // namespace

bool PNGLoader::Load16Bit(const uint8_t* bytes, int64_t size, ImageAllocPadding padding, ImageFile& image) {
    const bool ok = PNG::ReadImage(
        bytes, static_cast<size_t>(size),
        [&](const ImageFileInfo& info) {
            image.info.width = info.width;
            image.info.height = info.height;
            image.info.channels = info.channels;
            image.info.format = ImageFileFormat::PNG;
            // Rows are filled by ReadImage through the row pointers handed back below; a failed
            // allocation returns false here, which makes ReadImage fail.
            image.data = ImageDataPtr::Create(info.width, info.height, info.channels, padding);
            return static_cast<bool>(image.data);
        },
        [&](const ImageFileInfo&, int32_t y) { return image.data->Row(y); });
    // On failure a partly filled picture is dropped, so image.data is either complete or empty.
    if (!ok) image.data.reset();
    return ok;
}

bool PNGLoader::SupportsExtension(std::string_view extension) const {
    return extension == "png";
}

bool PNGLoader::MatchesSignature(const uint8_t* bytes, int32_t size) const {
    return size >= 8 && png_sig_cmp(bytes, 0, 8) == 0;
}

bool PNGLoader::GetImageInfo(MemoryStream& stream, ImageFileInfo& info) const {
    return PNG::GetImageInfo(stream, info);
}

bool PNGLoader::GetImageInfoFromFile(File& file, ImageFileInfo& info) const {
    FileStream stream(file, 1024);
    return PNG::GetImageInfo(stream, info);
}

bool PNGLoader::LoadFromMemory(MemoryStream& stream, ImageFile& image, ImageAllocPadding padding) const {
    const ByteSpan bytes = RemainingBytes(stream);
    return LoadImage(bytes.data, bytes.size, padding, image);
}

bool PNGLoader::LoadFromFile(File& file, ImageFile& image, ImageAllocPadding padding) const {
    return DecodeWholeFile(file, [&](const uint8_t* bytes, int32_t size) { return LoadImage(bytes, size, padding, image); });
}

bool PNGLoader::LoadProgressive(MemoryStream& stream, ImageLoaderCallbacks& callbacks) const {
    return LoadRows(stream, callbacks);
}

bool PNGLoader::LoadProgressiveFromFile(File& file, ImageLoaderCallbacks& callbacks) const {
    FileStream stream(file, 65536);
    return LoadRows(stream, callbacks);
}

bool PNGLoader::LoadImage(const uint8_t* bytes, int64_t size, ImageAllocPadding padding, ImageFile& image) {
    if (size < 0) {
        log::Error("PNGLoader::LoadImage: invalid input");
        return false;
    }
    // The whole buffer is checked before libpng sees it, so an oversized chunk declaration fails
    // before libpng allocates for it.
    if (!PNG::ChunkGuard(size).Feed(bytes, static_cast<size_t>(size))) return false;
    if (PNG::Is16Bit(bytes, static_cast<size_t>(size))) return Load16Bit(bytes, size, padding, image);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes, static_cast<size_t>(size)) != 0) {
        const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        const bool colour = (png.format & PNG_FORMAT_FLAG_COLOR) != 0;
        image.info.width = static_cast<int32_t>(png.width);
        image.info.height = static_cast<int32_t>(png.height);
        // Grey gives 1, grey with alpha 2, colour 3, colour with alpha 4.
        image.info.channels = (alpha ? 1 : 0) + 1 + (colour ? 2 : 0);
        image.info.format = ImageFileFormat::PNG;
        image.data = ImageDataPtr::Create(image.info.width, image.info.height, image.info.channels, padding);
        if (image.data) {
            // libpng converts to 8-bit RGBA on the way into the buffer, whatever the stored
            // format.
            png.format = PNG_FORMAT_RGBA;
            png_image_finish_read(&png, nullptr, image.data->Pixels(), image.data->stride, nullptr);
        }
    }
    // Reached both when begin_read failed and when finish_read failed; png_image_free releases
    // libpng's state on either path before returning.
    if (PNG_IMAGE_FAILED(png)) {
        log::Error("PNGLoader::LoadImage: %s", png.message);
        png_image_free(&png);
        image.data.reset();
        return false;
    }
    png_image_free(&png);
    // A failed allocation with no libpng error ends here as false.
    return static_cast<bool>(image.data);
}

}  // namespace talvo::image
