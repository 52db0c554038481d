#pragma once
// The decoder interface: one stateless ImageLoader per file format, each reading a header record,
// a whole picture, or (for PNG, JPEG and GIF) a stream of rows to an ImageLoaderCallbacks
// receiver so that huge pictures never have to fit in memory.
//
// Progressive contract: OnImageInfo is called once before any row; when it returns false the
// load stops and succeeds (a header-only read). Interlaced PNG and GIF files stop right after
// OnImageInfo and deliver no rows. Otherwise OnRows gets each row (width RGBA pixels) top to
// bottom; false stops the load, which then succeeds. A decoding error fails the load; rows
// already delivered stay delivered.

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "image/data/ImageData.h"
#include "image/data/ImageTypes.h"

namespace talvo {
class File;
class MemoryStream;
}  // namespace talvo

namespace talvo::image {

struct ImageFileInfo {
    int32_t width = 0;
    int32_t height = 0;
    bool interlaced = false;  // PNG Adam7 or interlaced GIF rows
    int32_t channels = 0;     // 1 grey, 2 grey with alpha, 3 RGB, 4 RGBA, as the decoder judges it
    ImageFileFormat format = ImageFileFormat::TGA;
    ImageOrientation orientation = ImageOrientation::None;  // only the JPEG header reading sets it
};

struct ImageFile {
    ImageFileInfo info;
    ImageDataPtr data;
};

class ImageLoaderCallbacks {
public:
    virtual bool OnImageInfo(const ImageFileInfo& info) = 0;
    virtual bool OnRows(const uint8_t* row) = 0;
    virtual ~ImageLoaderCallbacks() = default;
};

class InlineImageLoaderCallbacks final : public ImageLoaderCallbacks {
public:
    using InfoFunction = std::function<bool(const ImageFileInfo&)>;
    using RowFunction = std::function<bool(const uint8_t*)>;

    InlineImageLoaderCallbacks(InfoFunction onInfo, RowFunction onRow)
        : onInfo_(std::move(onInfo)), onRow_(std::move(onRow)) {}

    bool OnImageInfo(const ImageFileInfo& info) override { return onInfo_(info); }
    bool OnRows(const uint8_t* row) override { return onRow_(row); }

private:
    InfoFunction onInfo_;
    RowFunction onRow_;
};

class ImageLoader {
public:
    virtual ~ImageLoader() = default;
    // Exact, case-sensitive, lower case without the dot.
    virtual bool SupportsExtension(std::string_view extension) const = 0;
    // Reads the first bytes and seeks the file back to 0.
    virtual bool CheckSignature(File& file) const;
    // The signature test on leading bytes already in memory; SignatureSize of them are looked at.
    virtual int32_t SignatureSize() const = 0;
    virtual bool MatchesSignature(const uint8_t* bytes, int32_t size) const = 0;
    virtual bool GetImageInfo(MemoryStream& stream, ImageFileInfo& info) const = 0;
    virtual bool GetImageInfoFromFile(File& file, ImageFileInfo& info) const = 0;
    // Decodes the stream's bytes from its position to its end.
    virtual bool LoadFromMemory(MemoryStream& stream, ImageFile& image, ImageAllocPadding padding) const = 0;
    virtual bool LoadFromFile(File& file, ImageFile& image, ImageAllocPadding padding) const = 0;
    virtual bool LoadProgressive(MemoryStream& stream, ImageLoaderCallbacks& callbacks) const = 0;
    virtual bool LoadProgressiveFromFile(File& file, ImageLoaderCallbacks& callbacks) const = 0;
};

}  // namespace talvo::image
