#pragma once
// The GIF decoder behind the registry: the first image of a file, over GIF::ReadProgressive.

#include "image/codecs/ImageLoader.h"

namespace talvo::image {

class GIFLoader final : public ImageLoader {
public:
    bool SupportsExtension(std::string_view extension) const override;
    // Six bytes are read; only "GIF" is looked at (either version is taken).
    int32_t SignatureSize() const override { return 6; }
    bool MatchesSignature(const uint8_t* bytes, int32_t size) const override;
    bool GetImageInfo(MemoryStream& stream, ImageFileInfo& info) const override;
    bool GetImageInfoFromFile(File& file, ImageFileInfo& info) const override;
    bool LoadFromMemory(MemoryStream& stream, ImageFile& image, ImageAllocPadding padding) const override;
    bool LoadFromFile(File& file, ImageFile& image, ImageAllocPadding padding) const override;
    bool LoadProgressive(MemoryStream& stream, ImageLoaderCallbacks& callbacks) const override;
    bool LoadProgressiveFromFile(File& file, ImageLoaderCallbacks& callbacks) const override;
};

}  // namespace talvo::image
