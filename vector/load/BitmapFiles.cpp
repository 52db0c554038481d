/*
 * Names, writes, reuses and measures the image files a SWF's bitmaps are extracted into.
 * WriteBitmapFile goes through an AtomicFileWriter, so nothing reaches `path` before Commit;
 * ReuseBitmapFile first decodes an existing file whole, then takes its size from
 * MeasureBitmapFile, which reads only the file's header.
 */
#include "vector/load/BitmapFiles.h"

#include <algorithm>
#include <limits>
#include <string>

#include "foundation/fs/AtomicFileWriter.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/Log.h"
#include "image/codecs/ImageLoader.h"
#include "image/codecs/ImageRegistry.h"
#include "image/data/ImageData.h"

namespace talvo::xvg {

Path BitmapFilePath(const Path& folder, int32_t id, std::string_view extension) {
    Path path = folder;
    path.Append(std::to_string(id) + "." + std::string(extension));
    return path;
}

bool ReuseBitmapFile(const Path& path, ImageDef& image) {
    if (!FileSystem::Get().Exists(path)) return false;
    // The full decode only shows that the file still reads as an image; its pixels are dropped and
    // the size is read again from the header.
    const image::ImageDataPtr decoded = image::LoadImage(path, image::ImageAllocPadding::Exact);
    if (!decoded) return false;
    return MeasureBitmapFile(path, image);
}

bool WriteBitmapFile(const Path& path, std::span<const uint8_t> bytes) {
    // The writer takes an int32_t length, so a run above its maximum is refused rather than
    // written in part.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    AtomicFileWriter writer(FileSystem::Get(), path);
    if (!writer.Open()) return false;
    if (!writer.Write(bytes.data(), static_cast<int32_t>(bytes.size()))) return false;
    return writer.Commit();
}

bool MeasureBitmapFile(const Path& path, ImageDef& image) {
    image::ImageFileInfo info;
    if (!GetImageFileInfo(path, info)) return false;
    image.path = path;
    image.width = info.width;
    image.height = info.height;
    return true;
}

ImageDef MeasureBitmapInMemory(std::span<const uint8_t> bytes) {
    ImageDef image;
    // Sizes above int32_t's maximum are clamped to it, so only that many leading bytes are probed
    // and read.
    const int32_t size = static_cast<int32_t>(std::min<size_t>(bytes.size(), std::numeric_limits<int32_t>::max()));
    const image::ImageLoader* loader = image::ProbeImageLoader(bytes.data(), size);
    MemoryStream stream(bytes.data(), size);
    image::ImageFileInfo info;
    if (loader == nullptr || !loader->GetImageInfo(stream, info)) {
        log::Error("SWFLoader::GetJPEGImageDef: Could not read image from swf");
        return image;
    }
    image.width = info.width;
    image.height = info.height;
    return image;
}

}  // namespace talvo::xvg
