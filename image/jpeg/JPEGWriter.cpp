/*
 * Encodes RGBA pixels to JPEG in two ways. A one-shot Writer encodes into a calloc'd buffer that
 * libjpeg's memory destination may replace, for writing files or returning bytes. A
 * ReusableEncoder keeps one compressor and one growing vector across images, and both share the
 * same setup and row loop.
 */
#include "image/jpeg/JPEGWriter.h"

#include <jerror.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/fs/FileSystem.h"
#include "image/jpeg/JPEGErrors.h"

namespace talvo::JPEG {
namespace {

// Points libjpeg at the rows of an RGBA picture and sets the parameters every writer here uses.
void SetUpCompression(jpeg_compress_struct& cinfo, int32_t width, int32_t height, int32_t quality) {
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    // RGBX input: libjpeg-turbo drops the fourth byte, as copying R, G and B would.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(&cinfo);
    // TRUE forces baseline tables, and the quality scaling comes after jpeg_set_defaults so that
    // the defaults do not overwrite it.
    jpeg_set_quality(&cinfo, quality, TRUE);
}

void WriteRows(jpeg_compress_struct& cinfo, int32_t stride, const uint8_t* firstPixel) {
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // stride is the byte distance between rows; the 64-bit product keeps large offsets from
        // overflowing.
        auto row = const_cast<JSAMPROW>(firstPixel + static_cast<int64_t>(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
}

// One encoding into a malloc'd buffer that libjpeg may replace by a larger one.
class Writer {
public:
    explicit Writer(int64_t initialSize) : size_(static_cast<unsigned long>(initialSize)) {
        // A failed calloc leaves initial_ null, which Encode reports as failure before touching
        // libjpeg.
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
        // After the rows are finished, size_ holds the encoded byte count and output_ may point at
        // a new, larger buffer.
        jpeg_mem_dest(&cinfo, &output_, &size_);
        SetUpCompression(cinfo, width, height, quality);
        WriteRows(cinfo, stride, firstPixel);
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

// libjpeg's compressor, kept from image to image, and the buffer it writes into.
struct ReusableEncoder::Compressor {
    jpeg_compress_struct cinfo{};
    ErrorManager errors{};
    jpeg_destination_mgr destination{};
    std::vector<uint8_t> output;
    size_t used = 0;
    bool created = false;

    static Compressor& Of(j_compress_ptr cinfo) { return *static_cast<Compressor*>(cinfo->client_data); }
    static void Start(j_compress_ptr cinfo) {
        Compressor& self = Of(cinfo);
        cinfo->dest->next_output_byte = self.output.data();
        cinfo->dest->free_in_buffer = self.output.size();
    }
    // The buffer is full: twice as large, the bytes so far kept.
    static boolean Grow(j_compress_ptr cinfo) {
        Compressor& self = Of(cinfo);
        const size_t full = self.output.size();
        try {
            self.output.resize(full * 2);
        } catch (const std::bad_alloc&) {
            ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
        }
        cinfo->dest->next_output_byte = self.output.data() + full;
        // The doubled buffer's second half is free: 1000 bytes of output grow to 2000, and writing
        // resumes at byte 1000.
        cinfo->dest->free_in_buffer = full;
        return TRUE;
    }
    static void Finish(j_compress_ptr cinfo) {
        Compressor& self = Of(cinfo);
        // The used length is what libjpeg actually wrote, not the vector's size, which only grows
        // across images.
        self.used = self.output.size() - cinfo->dest->free_in_buffer;
    }
};

ReusableEncoder::ReusableEncoder() : compressor_(std::make_unique<Compressor>()) {
    compressor_->destination.init_destination = Compressor::Start;
    compressor_->destination.empty_output_buffer = Compressor::Grow;
    compressor_->destination.term_destination = Compressor::Finish;
}

ReusableEncoder::~ReusableEncoder() {
    if (compressor_->created) jpeg_destroy_compress(&compressor_->cinfo);
}

std::span<const uint8_t> ReusableEncoder::Encode(int32_t width, int32_t height, int32_t stride,
                                                 const uint8_t* firstPixel, int32_t quality) {
    Compressor& c = *compressor_;
    const auto wanted = static_cast<size_t>(InitialOutputSize(width, height));
    try {
        // The vector is never shrunk, so a large image keeps its capacity for later ones.
        if (c.output.size() < wanted) c.output.resize(wanted);
    } catch (const std::bad_alloc&) {
        return {};
    }
    // Reinstalled on each call, which also clears endedEarly and saves the standard emit handler
    // again.
    c.cinfo.err = InitErrorManager(c.errors);
    if (setjmp(c.errors.jump) != 0) {
        // A failed creation leaves nothing to keep; otherwise the compressor is reset for the next image.
        if (c.created) {
            // Abort keeps the created compressor for reuse; destroy covers a failure inside
            // jpeg_create_compress itself.
            jpeg_abort_compress(&c.cinfo);
        } else {
            jpeg_destroy_compress(&c.cinfo);
        }
        return {};
    }
    if (!c.created) {
        jpeg_create_compress(&c.cinfo);
        c.created = true;
    }
    // Set on every call so the destination callbacks can find this Compressor through Of.
    c.cinfo.client_data = &c;
    c.cinfo.dest = &c.destination;
    SetUpCompression(c.cinfo, width, height, quality);
    WriteRows(c.cinfo, stride, firstPixel);
    // The span points into the encoder's vector and stays valid only until the next Encode or the
    // encoder's destruction.
    return {c.output.data(), c.used};
}

int64_t InitialOutputSize(int32_t width, int32_t height) {
    // A bound from width and height plus 4096 bytes: 100x100 gives (300 + 21) * 107 / 2 + 4096 =
    // 17173 + 4096 = 21269 bytes.
    return (int64_t{3} * width + 21) * (int64_t{height} + 7) / 2 + 4096;
}

bool WriteImageFile(const Path& path, int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel,
                    int32_t quality) {
    Writer writer(InitialOutputSize(width, height));
    // WriteFile takes an int32_t size, so outputs above INT32_MAX fail.
    if (!writer.Encode(width, height, stride, firstPixel, quality) || writer.Size() > INT32_MAX) return false;
    const auto size = static_cast<int32_t>(writer.Size());
    return FileSystem::Get().WriteFile(path, writer.Data(), size) == size;
}

EncodedImage EncodeImage(int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel, int32_t quality) {
    EncodedImage result;
    Writer writer(InitialOutputSize(width, height));
    if (!writer.Encode(width, height, stride, firstPixel, quality)) return result;
    // The bytes are copied out because the Writer's buffers are freed when it leaves scope.
    result.bytes.assign(writer.Data(), writer.Data() + writer.Size());
    result.failed = false;
    return result;
}

}  // namespace talvo::JPEG
