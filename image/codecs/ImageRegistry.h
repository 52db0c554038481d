#pragma once
// Finds the decoder of an image file by its leading bytes (never by its name), asking PNG, JPEG,
// GIF and TGA in that order, and the one-call loading functions built on it. The four decoders
// are made once, on first use from any thread, and live until the process ends.

#include <cstdint>

#include "image/codecs/ImageLoader.h"
#include "foundation/path/Path.h"

namespace talvo {
class File;
}

namespace talvo::image {

// The first decoder whose CheckSignature accepts the open file; null when none does.
const ImageLoader* ProbeImageLoader(File& file);
// Null when the file cannot be opened, or (logged) when no decoder recognises it.
const ImageLoader* FindImageLoader(const Path& path);
[[nodiscard]] bool GetFileImageInfo(File& file, ImageFileInfo& info);
[[nodiscard]] ImageDataPtr LoadImage(const Path& path, ImageAllocPadding padding);
[[nodiscard]] ImageDataPtr LoadImageData(File& file, ImageAllocPadding padding);
[[nodiscard]] bool LoadImageFile(File& file, ImageAllocPadding padding, ImageFile& image);
[[nodiscard]] bool LoadImageProgressive(const Path& path, ImageLoaderCallbacks& callbacks);

// The registry's decoder of one format; null for a value outside 0 to 3.
const ImageLoader* GetImageLoader(ImageFileFormat format);

// The same probing over bytes in memory, for callers (and fuzzers) that hold the file already.
const ImageLoader* ProbeImageLoader(const uint8_t* bytes, int32_t size);

}  // namespace talvo::image

namespace talvo {
// Logs only when the file cannot be opened; an unrecognised file fails silently.
[[nodiscard]] bool GetImageFileInfo(const Path& path, image::ImageFileInfo& info);
}  // namespace talvo
