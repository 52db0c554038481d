#pragma once
// The PNG decoder: whole pictures through libpng's simplified API, headers and rows through
// PNG::GetImageInfo and PNG::ReadProgressive.

#include "image/codecs/ImageLoader.h"

namespace talvo::image {

class PNGLoader final : public ImageLoader {
public:
    bool SupportsExtension(std::string_view extension) const override;
    int32_t SignatureSize() const override { return 8; }
    bool MatchesSignature(const uint8_t* bytes, int32_t size) const override;
    bool GetImageInfo(MemoryStream& stream, ImageFileInfo& info) const override;
    bool GetImageInfoFromFile(File& file, ImageFileInfo& info) const override;
    bool LoadFromMemory(MemoryStream& stream, ImageFile& image, ImageAllocPadding padding) const override;
    bool LoadFromFile(File& file, ImageFile& image, ImageAllocPadding padding) const override;
    bool LoadProgressive(MemoryStream& stream, ImageLoaderCallbacks& callbacks) const override;
    bool LoadProgressiveFromFile(File& file, ImageLoaderCallbacks& callbacks) const override;

    // Decodes a whole PNG held in memory into RGBA (straight alpha).
    static bool LoadImage(const uint8_t* bytes, int64_t size, ImageAllocPadding padding, ImageFile& image);

private:
    // 16-bit files go through the row API (see PNG::Is16Bit).
    static bool Load16Bit(const uint8_t* bytes, int64_t size, ImageAllocPadding padding, ImageFile& image);
};

}  // namespace talvo::image
