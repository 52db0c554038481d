/*
 * Picks an image decoder by asking four format loaders, in a fixed order, whether the file's
 * leading bytes match, and builds open, probe and decode helpers on that choice. Every probe walks
 * the shared Loaders() array, so the first match wins and the order settles files more than one
 * loader would accept. The path-based functions open their own file through the file system and
 * release it when they return.
 */
#include "image/codecs/ImageRegistry.h"

#include <array>
#include <memory>

#include "foundation/fs/File.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "image/gif/GIFLoader.h"
#include "image/jpeg/JPEGLoader.h"
#include "image/png/PNGLoader.h"
#include "image/tga/TGALoader.h"

namespace talvo::image {
namespace {

// The four decoders in probing order, made once (thread-safe) and kept until exit.
const std::array<const ImageLoader*, 4>& Loaders() {
    static const PNGLoader png;
    static const JPEGLoader jpeg;
    static const GIFLoader gif;
    static const TGALoader tga;
    // GetImageLoader maps each format to an index 0 to 3 of this array, so reordering it here must
    // be mirrored there.
    static const std::array<const ImageLoader*, 4> loaders = {&png, &jpeg, &gif, &tga};
    return loaders;
}

}  // namespace

const ImageLoader* GetImageLoader(ImageFileFormat format) {
    // Loaders() is in probing order: PNG, JPEG, GIF, TGA.
    switch (format) {
    case ImageFileFormat::PNG: return Loaders()[0];
    case ImageFileFormat::JPEG: return Loaders()[1];
    case ImageFileFormat::GIF: return Loaders()[2];
    case ImageFileFormat::TGA: return Loaders()[3];
    }
    // Reached only for a format value outside the four enum cases.
    return nullptr;
}

const ImageLoader* ProbeImageLoader(File& file) {
    for (const ImageLoader* loader : Loaders()) {
        if (loader->CheckSignature(file)) return loader;
    }
    return nullptr;
}

const ImageLoader* ProbeImageLoader(const uint8_t* bytes, int32_t size) {
    for (const ImageLoader* loader : Loaders()) {
        // A buffer shorter than a loader's signature skips that loader instead of being tested; a
        // matcher that is called gets the whole size, not just its signature length.
        if (size >= loader->SignatureSize() && loader->MatchesSignature(bytes, size)) return loader;
    }
    return nullptr;
}

const ImageLoader* FindImageLoader(const Path& path) {
    std::unique_ptr<File> file = FileSystem::Get().OpenFile(path, FileOpenMode::FS_READ);
    if (!file) return nullptr;
    const ImageLoader* loader = ProbeImageLoader(*file);
    if (loader == nullptr) log::Error("%s: unsupported file format", path);
    return loader;
}

bool GetFileImageInfo(File& file, ImageFileInfo& info) {
    const ImageLoader* loader = ProbeImageLoader(file);
    return loader != nullptr && loader->GetImageInfoFromFile(file, info);
}

bool LoadImageFile(File& file, ImageAllocPadding padding, ImageFile& image) {
    const ImageLoader* loader = ProbeImageLoader(file);
    return loader != nullptr && loader->LoadFromFile(file, image, padding);
}

ImageDataPtr LoadImageData(File& file, ImageAllocPadding padding) {
    ImageFile image;
    // On failure an empty pointer comes back; on success only the pixels leave and the header
    // record in image.info is dropped.
    if (!LoadImageFile(file, padding, image)) return {};
    return std::move(image.data);
}

ImageDataPtr LoadImage(const Path& path, ImageAllocPadding padding) {
    std::unique_ptr<File> file = FileSystem::Get().OpenFile(path, FileOpenMode::FS_READ);
    if (!file) return {};
    return LoadImageData(*file, padding);
}

bool LoadImageProgressive(const Path& path, ImageLoaderCallbacks& callbacks) {
    const ImageLoader* loader = FindImageLoader(path);
    if (loader == nullptr) return false;
    // The file FindImageLoader probed is closed when it returns, so the path is opened again and
    // the progressive load reads from this second handle.
    std::unique_ptr<File> file = FileSystem::Get().OpenFile(path, FileOpenMode::FS_READ);
    return file != nullptr && loader->LoadProgressiveFromFile(*file, callbacks);
}

}  // namespace talvo::image

namespace talvo {

bool GetImageFileInfo(const Path& path, image::ImageFileInfo& info) {
    std::unique_ptr<File> file = FileSystem::Get().OpenFile(path, FileOpenMode::FS_READ);
    if (!file) {
        log::Error("GetImageFileInfo: Failed to open %s", path);
        return false;
    }
    return image::GetFileImageInfo(*file, info);
}

}  // namespace talvo
