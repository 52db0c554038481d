#pragma once
// The body every decoder fuzzer shares: the header, the whole picture and the row stream of one
// format's decoder, all from memory through the registry. Pictures above 2^22 pixels only have
// their header read, so each input stays fast; the size limits themselves are unit-tested.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/fs/MemoryStream.h"
#include "foundation/log/Log.h"
#include "image/codecs/ImageRegistry.h"

namespace talvo::image::fuzz {

inline constexpr int64_t kMaxFuzzPixels = int64_t{1} << 22;

inline int DecodeOneInput(ImageFileFormat format, const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const ImageLoader* loader = GetImageLoader(format);
    const auto length = static_cast<int32_t>(size);
    ImageFileInfo info;
    MemoryStream header(data, length);
    if (!loader->GetImageInfo(header, info)) return 0;
    if (int64_t{info.width} * info.height > kMaxFuzzPixels) return 0;

    MemoryStream whole(data, length);
    ImageFile image;
    if (loader->LoadFromMemory(whole, image, ImageAllocPadding::Even) && image.data) {
        // Touch every decoded byte so that uninitialised or stray memory shows.
        volatile uint32_t sum = 0;
        for (int32_t y = 0; y < image.data->height; ++y) {
            for (int32_t x = 0; x < image.data->width * 4; ++x) sum = sum + image.data->Row(y)[x];
        }
    }

    MemoryStream rows(data, length);
    int32_t width = 0;
    int32_t count = 0;
    InlineImageLoaderCallbacks callbacks(
        [&](const ImageFileInfo& read) {
            width = read.width;
            return int64_t{read.width} * read.height <= kMaxFuzzPixels;
        },
        [&](const uint8_t* row) {
            volatile uint8_t last = width > 0 ? row[width * 4 - 1] : 0;
            (void)last;
            return ++count < 1 << 16;
        });
    loader->LoadProgressive(rows, callbacks);
    return 0;
}

}  // namespace talvo::image::fuzz
