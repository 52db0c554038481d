/*
 * Adapts JPEG::Reader to the registry's loader interface. Memory streams are decoded in place,
 * while files are read through a buffer of 1024 bytes for header queries and 65536 bytes for
 * decoding.
 */
#include "image/jpeg/JPEGLoader.h"

#include "image/jpeg/JPEGReader.h"

namespace talvo::image {

bool JPEGLoader::SupportsExtension(std::string_view extension) const {
    return extension == "jpg" || extension == "jpeg";
}

bool JPEGLoader::MatchesSignature(const uint8_t* bytes, int32_t size) const {
    // The start-of-image marker followed by the first byte of the next marker.
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool JPEGLoader::GetImageInfo(MemoryStream& stream, ImageFileInfo& info) const {
    JPEG::Reader reader(stream);
    return reader.GetImageInfo(info);
}

bool JPEGLoader::GetImageInfoFromFile(File& file, ImageFileInfo& info) const {
    // Reading stops after the header, so a small buffer avoids allocating room for bytes that are
    // never used.
    JPEG::Reader reader(file, 1024);
    return reader.GetImageInfo(info);
}

bool JPEGLoader::LoadFromMemory(MemoryStream& stream, ImageFile& image, ImageAllocPadding padding) const {
    JPEG::Reader reader(stream);
    return reader.LoadImage(image.data, image.info, padding);
}

bool JPEGLoader::LoadFromFile(File& file, ImageFile& image, ImageAllocPadding padding) const {
    JPEG::Reader reader(file, 65536);
    return reader.LoadImage(image.data, image.info, padding);
}

bool JPEGLoader::LoadProgressive(MemoryStream& stream, ImageLoaderCallbacks& callbacks) const {
    JPEG::Reader reader(stream);
    return reader.ReadProgressive(callbacks);
}

bool JPEGLoader::LoadProgressiveFromFile(File& file, ImageLoaderCallbacks& callbacks) const {
    JPEG::Reader reader(file, 65536);
    return reader.ReadProgressive(callbacks);
}

}  // namespace talvo::image
