#include "image/jpeg/JPEGWriter.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/fs/FileSystem.h"
#include "image/jpeg/JPEGErrors.h"

namespace talvo::JPEG {
namespace {

// One encoding into a malloc'd buffer that libjpeg may replace by a larger one.
class Writer {
public:
    explicit Writer(int64_t initialSize) : size_(static_cast<unsigned long>(initialSize)) {
        initial_ = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(initialSize), 1));
        output_ = initial_;
    }
    ~Writer() {
        if (output_ != initial_) std::free(output_);
        std::free(initial_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool Encode(int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel, int32_t quality) {
        if (initial_ == nullptr) return false;
        jpeg_compress_struct cinfo{};
        ErrorManager errors{};
        cinfo.err = InitErrorManager(errors);
        if (setjmp(errors.jump) != 0) {
            jpeg_destroy_compress(&cinfo);
            return false;
        }
        jpeg_create_compress(&cinfo);
        jpeg_mem_dest(&cinfo, &output_, &size_);
        cinfo.image_width = static_cast<JDIMENSION>(width);
        cinfo.image_height = static_cast<JDIMENSION>(height);
        // RGBX input: libjpeg-turbo drops the fourth byte, as copying R, G and B would.
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_EXT_RGBX;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            auto row = const_cast<JSAMPROW>(firstPixel + static_cast<int64_t>(cinfo.next_scanline) * stride);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        return true;
    }

    const uint8_t* Data() const { return output_; }
    unsigned long Size() const { return size_; }

private:
    uint8_t* initial_ = nullptr;
    uint8_t* output_ = nullptr;
    unsigned long size_ = 0;
};

}  // namespace

int64_t InitialOutputSize(int32_t width, int32_t height) {
    return (int64_t{3} * width + 21) * (int64_t{height} + 7) / 2 + 4096;
}

bool WriteImageFile(const Path& path, int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel,
                    int32_t quality) {
    Writer writer(InitialOutputSize(width, height));
    if (!writer.Encode(width, height, stride, firstPixel, quality) || writer.Size() > INT32_MAX) return false;
    const auto size = static_cast<int32_t>(writer.Size());
    return FileSystem::Get().WriteFile(path, writer.Data(), size) == size;
}

EncodedImage EncodeImage(int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel, int32_t quality) {
    EncodedImage result;
    Writer writer(InitialOutputSize(width, height));
    if (!writer.Encode(width, height, stride, firstPixel, quality)) return result;
    result.bytes.assign(writer.Data(), writer.Data() + writer.Size());
    result.failed = false;
    return result;
}

}  // namespace talvo::JPEG
