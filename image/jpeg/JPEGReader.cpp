/*
 * Each public operation resets the decompressor and installs the error manager and a jump point;
 * Begin then creates the decompressor and attaches the source, and every path, a libjpeg longjmp
 * included, ends in End. Whole loads decode into the image's rows, while row-by-row reads reuse
 * one RGBA row.
 */
#include "image/jpeg/JPEGReader.h"

#include "foundation/fs/MemoryStream.h"
#include "foundation/log/Log.h"
#include "image/codecs/LoaderInput.h"
#include "image/jpeg/ExifOrientation.h"

namespace talvo::JPEG {
namespace {

int32_t Channels(const jpeg_decompress_struct& cinfo) {
    // Three components count as colour; every other count is reported as one channel.
    return cinfo.num_components == 3 ? 3 : 1;
}

}  // namespace

Reader::Reader(MemoryStream& stream) : memory_(&stream) {}

Reader::Reader(File& file, int32_t bufferSize) : fileSource_(std::make_unique<FileSource>(file, bufferSize)) {}

void Reader::Begin() {
    jpeg_create_decompress(&cinfo_);
    // Set right after creation so the limit applies to every later libjpeg allocation.
    cinfo_.mem->max_memory_to_use = kMaxLibjpegMemory;
    if (fileSource_) {
        fileSource_->Attach(&cinfo_);
    } else {
        const image::ByteSpan bytes = image::RemainingBytes(*memory_);
        // The memory source reads the stream's remaining bytes in place, without copying them.
        jpeg_mem_src(&cinfo_, bytes.data, static_cast<unsigned long>(bytes.size));
    }
}

void Reader::End() {
    jpeg_destroy_decompress(&cinfo_);
}

bool Reader::LoadImage(image::ImageDataPtr& data, image::ImageFileInfo& info, image::ImageAllocPadding padding) {
    cinfo_ = {};
    cinfo_.err = InitErrorManager(errors_);
    // The jump point is set before any libjpeg call that can fail. A jump lands here, destroys the
    // decompressor and drops any partly filled image.
    if (setjmp(errors_.jump) != 0) {
        End();
        data.reset();
        return false;
    }
    Begin();
    jpeg_read_header(&cinfo_, TRUE);
    // RGBA straight from libjpeg-turbo: the same bytes as RGB widened with A = 255.
    cinfo_.out_color_space = JCS_EXT_RGBA;
    jpeg_calc_output_dimensions(&cinfo_);
    info.width = static_cast<int32_t>(cinfo_.output_width);
    info.height = static_cast<int32_t>(cinfo_.output_height);
    info.channels = Channels(cinfo_);
    info.format = image::ImageFileFormat::JPEG;
    // Allocated before libjpeg's own buffers, so an oversized picture is refused first.
    data = image::ImageDataPtr::Create(info.width, info.height, info.channels, padding);
    if (data) {
        jpeg_start_decompress(&cinfo_);
        while (cinfo_.output_scanline < cinfo_.output_height) {
            JSAMPROW row = data->Row(static_cast<int32_t>(cinfo_.output_scanline));
            jpeg_read_scanlines(&cinfo_, &row, 1);
        }
        jpeg_finish_decompress(&cinfo_);
    }
    End();
    return static_cast<bool>(data);
}

bool Reader::ReadProgressive(image::ImageLoaderCallbacks& callbacks) {
    cinfo_ = {};
    cinfo_.err = InitErrorManager(errors_);
    if (setjmp(errors_.jump) != 0) {
        End();
        return false;
    }
    Begin();
    // Keeps APP1 markers at up to their full length, so ReadOrientation can find EXIF data once
    // the header is read.
    jpeg_save_markers(&cinfo_, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo_, TRUE);
    image::ImageFileInfo info{
        .width = static_cast<int32_t>(cinfo_.image_width),
        .height = static_cast<int32_t>(cinfo_.image_height),
        .interlaced = false,
        .channels = Channels(cinfo_),
        .format = image::ImageFileFormat::JPEG,
        .orientation = image::ImageOrientation::None,
    };
    ReadOrientation(cinfo_.marker_list, info.orientation);
    if (!callbacks.OnImageInfo(info)) {
        End();
        // A callback that declines after the header ends the read with success and decodes
        // nothing; GetImageInfo relies on this.
        return true;
    }
    cinfo_.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo_);
    // Four bytes per pixel for the RGBA output, reused for every row.
    row_.resize(static_cast<size_t>(cinfo_.output_width) * 4);
    bool complete = true;
    while (cinfo_.output_scanline < cinfo_.output_height) {
        JSAMPROW row = row_.data();
        jpeg_read_scanlines(&cinfo_, &row, 1);
        // What libjpeg makes up past the end of a cut file is not the picture: the load fails
        // there rather than deliver the rest as grey.
        if (errors_.endedEarly) {
            log::Error("JPEG::Reader::ReadProgressive: the file ends before row %d of %d", cinfo_.output_scanline,
                       cinfo_.output_height);
            End();
            return false;
        }
        if (!callbacks.OnRows(row_.data())) {
            complete = false;
            break;
        }
    }
    // finish_decompress expects every row to have been read, so it is skipped when the callback
    // stopped early; End frees the decompressor either way.
    if (complete) jpeg_finish_decompress(&cinfo_);
    End();
    return true;
}

bool Reader::GetImageInfo(image::ImageFileInfo& info) {
    image::InlineImageLoaderCallbacks header(
        [&](const image::ImageFileInfo& read) {
            info = read;
            return false;
        },
        [](const uint8_t*) { return false; });
    // The info callback copies the header and returns false, so decoding stops there and the row
    // callback is never reached.
    return ReadProgressive(header);
}

}  // namespace talvo::JPEG
