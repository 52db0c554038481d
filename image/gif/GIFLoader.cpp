/*
 * Adapts GIF::ReadProgressive to the loader interface. Info queries stop at the header. Full loads
 * allocate the image on the header and copy each RGBA row into it. Progressive loads forward the
 * header and rows to the caller's callbacks. Memory and file entry points differ only in their
 * stream: files get a FileStream with a small buffer for info and a large one for decoding.
 */
#include "image/gif/GIFLoader.h"

#include <cstring>

#include "foundation/fs/FileStream.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/Log.h"
#include "image/gif/GIFReader.h"

namespace talvo::image {
namespace {

bool GetInfoFromStream(Stream& stream, ImageFileInfo& info) {
    return GIF::ReadProgressive(
        stream,
        [&](const ImageFileInfo& read) {
            info.width = read.width;
            info.height = read.height;
            info.interlaced = read.interlaced;
            info.channels = read.channels;
            info.format = read.format;
            // Returning false stops the read after the header, which ReadProgressive reports as
            // success, so no pixel data is decoded.
            return false;
        },
        [](int32_t, const uint8_t*) { return false; });
}

bool LoadImageFromStream(Stream& stream, ImageAllocPadding padding, ImageFile& image) {
    bool allocationFailed = false;
    const bool ok = GIF::ReadProgressive(
        stream,
        [&](const ImageFileInfo& read) {
            image.info.width = read.width;
            image.info.height = read.height;
            image.info.interlaced = read.interlaced;
            image.info.channels = read.channels;
            image.info.format = read.format;
            image.data = ImageDataPtr::Create(read.width, read.height, read.channels, padding);
            if (!image.data) {
                log::Error("Failed to alloc ImageData in GIFLoader");
                // A false from the header callback still makes ReadProgressive return true, so
                // this flag is what turns a failed allocation into a failed load.
                allocationFailed = true;
                return false;
            }
            return true;
        },
        [&](int32_t y, const uint8_t* row) {
            // Each incoming row is RGBA, four bytes a pixel, and y is the image row it belongs to.
            std::memcpy(image.data->Row(y), row, static_cast<size_t>(image.data->width) * 4);
            return true;
        });
    return ok && !allocationFailed;
}

bool LoadRows(Stream& stream, ImageLoaderCallbacks& callbacks) {
    // An interlaced file stops right after OnImageInfo, so OnRows only ever sees rows of
    // non-interlaced images, top to bottom.
    return GIF::ReadProgressive(
        stream, [&](const ImageFileInfo& info) { return callbacks.OnImageInfo(info) && !info.interlaced; },
        [&](int32_t, const uint8_t* row) { return callbacks.OnRows(row); });
}

}  // namespace

bool GIFLoader::SupportsExtension(std::string_view extension) const {
    return extension == "gif";
}

bool GIFLoader::MatchesSignature(const uint8_t* bytes, int32_t size) const {
    return size >= 3 && std::memcmp(bytes, "GIF", 3) == 0;
}

bool GIFLoader::GetImageInfo(MemoryStream& stream, ImageFileInfo& info) const {
    return GetInfoFromStream(stream, info);
}

bool GIFLoader::GetImageInfoFromFile(File& file, ImageFileInfo& info) const {
    FileStream stream(file, 1024);
    return GetInfoFromStream(stream, info);
}

bool GIFLoader::LoadFromMemory(MemoryStream& stream, ImageFile& image, ImageAllocPadding padding) const {
    return LoadImageFromStream(stream, padding, image);
}

bool GIFLoader::LoadFromFile(File& file, ImageFile& image, ImageAllocPadding padding) const {
    FileStream stream(file, 65536);
    return LoadImageFromStream(stream, padding, image);
}

bool GIFLoader::LoadProgressive(MemoryStream& stream, ImageLoaderCallbacks& callbacks) const {
    return LoadRows(stream, callbacks);
}

bool GIFLoader::LoadProgressiveFromFile(File& file, ImageLoaderCallbacks& callbacks) const {
    FileStream stream(file, 65536);
    return LoadRows(stream, callbacks);
}

}  // namespace talvo::image
