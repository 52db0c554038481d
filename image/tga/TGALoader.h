#pragma once
// The TGA decoder behind the registry. TGA has no magic number: a file is taken only when its
// header passes the validity rules, and the registry asks this decoder last.

#include "image/codecs/ImageLoader.h"

namespace talvo::image {

class TGALoader final : public ImageLoader {
public:
    bool SupportsExtension(std::string_view extension) const override;
    int32_t SignatureSize() const override;
    bool MatchesSignature(const uint8_t* bytes, int32_t size) const override;
    bool GetImageInfo(MemoryStream& stream, ImageFileInfo& info) const override;
    bool GetImageInfoFromFile(File& file, ImageFileInfo& info) const override;
    bool LoadFromMemory(MemoryStream& stream, ImageFile& image, ImageAllocPadding padding) const override;
    bool LoadFromFile(File& file, ImageFile& image, ImageAllocPadding padding) const override;
    // Row streaming is not offered for TGA.
    bool LoadProgressive(MemoryStream& stream, ImageLoaderCallbacks& callbacks) const override;
    bool LoadProgressiveFromFile(File& file, ImageLoaderCallbacks& callbacks) const override;
};

}  // namespace talvo::image
