#pragma once
// Decoding JPEG with libjpeg-turbo from a memory stream (read in place) or a File (through
// JPEG::FileSource). Each operation creates and destroys its own decompressor; libjpeg errors
// and warnings are logged at WARN as "JPEG: %s" and errors fail the operation.

#include <cstdint>
#include <memory>
#include <vector>

#include "image/codecs/ImageLoader.h"
#include "image/jpeg/JPEGErrors.h"
#include "image/jpeg/JPEGFileSource.h"

namespace talvo::JPEG {

class Reader {
public:
    explicit Reader(MemoryStream& stream);
    Reader(File& file, int32_t bufferSize);
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Whole picture in stored row order; the EXIF orientation is not read here.
    [[nodiscard]] bool LoadImage(image::ImageDataPtr& data, image::ImageFileInfo& info, image::ImageAllocPadding padding);
    // Fails at the first row libjpeg would have to make up because the file ended early.
    [[nodiscard]] bool ReadProgressive(image::ImageLoaderCallbacks& callbacks);
    // The header with the EXIF orientation.
    [[nodiscard]] bool GetImageInfo(image::ImageFileInfo& info);

private:
    void Begin();
    void End();

    MemoryStream* memory_ = nullptr;
    std::unique_ptr<FileSource> fileSource_;
    jpeg_decompress_struct cinfo_{};
    ErrorManager errors_{};
    std::vector<uint8_t> row_;
};

}  // namespace talvo::JPEG
