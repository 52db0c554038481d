/*
 * Declares the registry's JPEG loader. It is recognised by the jpg and jpeg extensions or by three
 * signature bytes, and each header, whole-image and row-by-row operation comes in a memory-stream
 * form and a File form.
 */
#pragma once
// The JPEG decoder behind the registry, over JPEG::Reader.

#include "image/codecs/ImageLoader.h"

namespace talvo::image {

class JPEGLoader final : public ImageLoader {
public:
    bool SupportsExtension(std::string_view extension) const override;
    // Must match the three bytes that MatchesSignature inspects.
    int32_t SignatureSize() const override { return 3; }
    bool MatchesSignature(const uint8_t* bytes, int32_t size) const override;
    bool GetImageInfo(MemoryStream& stream, ImageFileInfo& info) const override;
    bool GetImageInfoFromFile(File& file, ImageFileInfo& info) const override;
    bool LoadFromMemory(MemoryStream& stream, ImageFile& image, ImageAllocPadding padding) const override;
    bool LoadFromFile(File& file, ImageFile& image, ImageAllocPadding padding) const override;
    bool LoadProgressive(MemoryStream& stream, ImageLoaderCallbacks& callbacks) const override;
    bool LoadProgressiveFromFile(File& file, ImageLoaderCallbacks& callbacks) const override;
};

}  // namespace talvo::image
