/*
 * Writes PNG files with libpng through ImageWriter, whose calls must come in order. Init sets up
 * libpng and writes the header, WriteRow or WriteImage sends each RGBA row, and Finish writes the
 * end and frees libpng; the destructor calls Finish too. The libpng structs are kept as void
 * pointers and cast back with Png and Info, and every libpng call sits in a small setjmp function
 * so an error becomes a false return. WriteImageFile sends Compression::Fast to FastEncoder and
 * writes the result in one call; other modes stream through a 64 KB buffer into an
 * AtomicFileWriter. EncodeImage writes into a MemoryStream.
 */
#include "image/png/PNGWriter.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>

#include "foundation/fs/AtomicFileWriter.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/fs/Stream.h"
#include "foundation/log/Log.h"
#include "image/png/PNGFastEncoder.h"

namespace talvo::PNG {
namespace {

// libpng requires this not to return; the longjmp goes back to whichever setjmp wrapper is
// running.
[[noreturn]] void ErrorHandler(png_structp png, png_const_charp message) {
    log::Error("PNG error: %s", message);
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void WriteToStream(png_structp png, png_bytep data, size_t length) {
    auto* stream = static_cast<Stream*>(png_get_io_ptr(png));
    // Stream::Write takes an int32_t count, so larger pieces are refused; a short write becomes a
    // libpng error, and the current wrapper returns false.
    if (length > INT32_MAX || stream->Write(data, static_cast<int32_t>(length)) != static_cast<int32_t>(length)) {
        png_error(png, "write error");
    }
}

// libpng's own flush requests stop here; BufferedFileStream::Flush is called separately at the end
// of WriteImageFile.
void FlushNothing(png_structp) {}

png_structp Png(void* p) {
    return static_cast<png_structp>(p);
}
png_infop Info(void* p) {
    return static_cast<png_infop>(p);
}

bool WriteHeader(png_structp png, png_infop info, int32_t width, int32_t height, int32_t channels,
                 Compression compression, int32_t flushInterval) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    // Any channel count other than 1, 2 or 3 writes RGBA.
    const int colorType = channels == 1   ? PNG_COLOR_TYPE_GRAY
                          : channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
                          : channels == 3 ? PNG_COLOR_TYPE_RGB
                                          : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // Unfiltered uses no filter and zlib level 3; Filtered uses libpng's default filter choice and
    // level 6; Fast uses the Up filter and level 1.
    switch (compression) {
    case Compression::Unfiltered:
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 3);
        break;
    case Compression::Filtered:
        png_set_compression_level(png, 6);
        break;
    case Compression::Fast:
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_level(png, 1);
        break;
    }
    // A positive interval makes libpng flush the compressed stream every that many rows.
    if (flushInterval > 0) png_set_flush(png, flushInterval);
    png_write_info(png, info);
    // Input pixels carry 4 bytes for 3 channels (RGBA) and 2 for 1 channel (grey then alpha, from
    // WriteRow's packing); the filler makes libpng drop the last byte of each pixel, keeping RGB
    // or grey.
    if (channels != 2 && channels != 4) png_set_filler(png, 0, PNG_FILLER_AFTER);
    return true;
}

bool WriteOneRow(png_structp png, const uint8_t* row) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_write_row(png, row);
    return true;
}

bool WriteEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_write_flush(png);
    png_write_end(png, nullptr);
    return true;
}

bool FlushOutput(png_structp png) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_write_flush(png);
    return true;
}

}  // namespace

bool WriteImageInit(void*& png, void*& info, Stream& stream, int32_t width, int32_t height, int32_t channels,
                    Compression compression, int32_t flushInterval) {
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorHandler, IgnoreWarning);
    if (writer == nullptr) {
        log::Error("PNG::WriteImageInit: couldn't allocate PNG write struct");
        return false;
    }
    png_infop header = png_create_info_struct(writer);
    if (header == nullptr) {
        log::Error("PNG::WriteImageInit: couldn't allocate png info struct");
        png_destroy_write_struct(&writer, nullptr);
        return false;
    }
    png_set_write_fn(writer, &stream, WriteToStream, FlushNothing);
    if (!WriteHeader(writer, header, width, height, channels, compression, flushInterval)) {
        png_destroy_write_struct(&writer, &header);
        return false;
    }
    // The handles are handed out only once the header is written; on failure both structs are
    // destroyed and png and info keep their old values.
    png = writer;
    info = header;
    return true;
}

ImageWriter::~ImageWriter() {
    Finish();
}

bool ImageWriter::Init(Stream& stream, int32_t width, int32_t height, int32_t channels, bool noFiltering,
                       int32_t flushInterval) {
    return Init(stream, width, height, channels, noFiltering ? Compression::Unfiltered : Compression::Filtered,
                flushInterval);
}

bool ImageWriter::Init(Stream& stream, int32_t width, int32_t height, int32_t channels, Compression compression,
                       int32_t flushInterval) {
    // A writer that is still open is dropped without its end chunk before the new one starts.
    Destroy();
    stream_ = &stream;
    width_ = width;
    height_ = height;
    channels_ = channels;
    rowBuffer_.reset();
    // Output of 1 or 2 channels goes through this buffer of 2 bytes a pixel: grey and alpha for 2
    // channels, while for 1 channel libpng's filler drops the alpha byte.
    if (channels == 1 || channels == 2) rowBuffer_ = std::make_unique<uint8_t[]>(static_cast<size_t>(width) * 2);
    return WriteImageInit(png_, info_, stream, width, height, channels, compression, flushInterval);
}

bool ImageWriter::WriteRow(const uint8_t* rgbaRow) {
    if (!IsOpen()) {
        log::Error("PNG::WriteImageRow: empty png structure");
        return false;
    }
    const uint8_t* row = rgbaRow;
    // Keeps R and A of each pixel: RGBA 10, 20, 30, 40 becomes 10, 40.
    if (rowBuffer_) {
        for (int32_t x = 0; x < width_; ++x) {
            rowBuffer_[2 * x] = rgbaRow[4 * x];
            rowBuffer_[2 * x + 1] = rgbaRow[4 * x + 3];
        }
        row = rowBuffer_.get();
    }
    if (!WriteOneRow(Png(png_), row)) {
        // A libpng error destroys the writer, so later calls fail until Init is called again.
        Destroy();
        return false;
    }
    return true;
}

bool ImageWriter::WriteImage(const uint8_t* firstPixel, int32_t stride) {
    if (!IsOpen()) {
        log::Error("The writer is not initialized");
        return false;
    }
    for (int32_t y = 0; y < height_; ++y) {
        // The row offset is computed in 64 bits so that y times stride cannot overflow int32_t.
        if (!WriteRow(firstPixel + static_cast<int64_t>(y) * stride)) return false;
    }
    return true;
}

bool ImageWriter::Flush() {
    if (png_ == nullptr) {
        log::Error("PNG::WriteImageFinish: empty png structure");
        return false;
    }
    if (!FlushOutput(Png(png_))) {
        Destroy();
        return false;
    }
    return true;
}

bool ImageWriter::Finish() {
    // Returns false without writing when the writer was never opened or is already finished, so
    // the destructor's call after an explicit Finish does nothing.
    if (!IsOpen()) return false;
    // Flushes the compressed data and writes IEND; the structs are freed whether or not that
    // succeeded.
    const bool ok = WriteEnd(Png(png_));
    Destroy();
    return ok;
}

void ImageWriter::Destroy() {
    // Does nothing when the writer is already destroyed, so repeated calls do no harm.
    if (png_ == nullptr) return;
    png_structp png = Png(png_);
    png_infop info = Info(info_);
    png_destroy_write_struct(&png, &info);
    png_ = nullptr;
    info_ = nullptr;
}

namespace {

bool WriteWhole(Stream& stream, int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel,
                int32_t channels, Compression compression) {
    ImageWriter writer;
    // Each step runs only if the one before succeeded; the writer's destructor frees libpng
    // whichever step failed.
    return writer.Init(stream, width, height, channels, compression, 0) && writer.WriteImage(firstPixel, stride) &&
           writer.Finish();
}

Compression FromNoFiltering(bool noFiltering) {
    return noFiltering ? Compression::Unfiltered : Compression::Filtered;
}

}  // namespace

bool WriteImage(Stream& stream, int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel,
                int32_t channels, bool noFiltering) {
    return WriteWhole(stream, width, height, stride, firstPixel, channels, FromNoFiltering(noFiltering));
}

namespace {

int32_t InitialCapacity(int32_t width, int32_t height) {
    // Two bytes a pixel, clamped to 1..INT32_MAX/2: 100 x 50 gives 10000, and a 0 x 0 image gives
    // 1.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{width} * height * 2, 1, INT32_MAX / 2));
}

}  // namespace

bool WriteImageFile(const Path& path, int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel,
                    int32_t channels, bool noFiltering) {
    return WriteImageFile(path, width, height, stride, firstPixel, channels, FromNoFiltering(noFiltering));
}

namespace {

// libpng's output, gathered into blocks before it goes to the file: libpng hands over each chunk
// in pieces of a few bytes to 8 KB.
class BufferedFileStream final : public Stream {
public:
    // Reserving one block up front keeps the buffer from reallocating while it fills to
    // kBlockBytes.
    explicit BufferedFileStream(AtomicFileWriter& file) : file_(file) { buffer_.reserve(kBlockBytes); }

    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* source, int32_t count) override {
        if (count < 0 || failed_) return -1;
        const auto* bytes = static_cast<const uint8_t*>(source);
        // Each piece is appended in full, even past kBlockBytes, and the buffer is then flushed
        // whole, so a block may exceed 64 KB by one piece.
        buffer_.insert(buffer_.end(), bytes, bytes + count);
        written_ += count;
        // After a failed flush every Write returns -1, which WriteToStream turns into a libpng
        // error.
        if (buffer_.size() >= kBlockBytes && !Flush()) return -1;
        return count;
    }
    int64_t GetMaxSize() override { return -1; }
    // Size and position are both the count of bytes accepted, flushed or not.
    int64_t GetSize() override { return written_; }
    int64_t GetPosition() override { return written_; }
    int64_t Seek(int64_t, SeekOrigin) override { return -1; }

    // Hands the gathered bytes to the file; false once a write failed.
    bool Flush() {
        // The whole buffer goes to the file in one write; the buffer is cleared even when that
        // write failed, and failed_ then stays set.
        if (!failed_ && !buffer_.empty()) {
            failed_ = !file_.Write(buffer_.data(), static_cast<int32_t>(buffer_.size()));
            buffer_.clear();
        }
        return !failed_;
    }

private:
    static constexpr size_t kBlockBytes = 64 * 1024;

    AtomicFileWriter& file_;
    std::vector<uint8_t> buffer_;
    int64_t written_ = 0;
    bool failed_ = false;
};

}  // namespace

bool WriteImageFile(const Path& path, int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel,
                    int32_t channels, Compression compression) {
    if (compression == Compression::Fast) {
        // A new FastEncoder per call, so its buffers are released when this function returns.
        FastEncoder encoder;
        const std::span<const uint8_t> bytes = encoder.Encode(width, height, stride, firstPixel, channels);
        // The span is checked against INT32_MAX because WriteFile takes an int32_t size; a result
        // other than that size counts as failure.
        if (bytes.empty() || bytes.size() > INT32_MAX) return false;
        const auto size = static_cast<int32_t>(bytes.size());
        return FileSystem::Get().WriteFile(path, bytes.data(), size) == size;
    }
    // Rows are encoded straight into a temporary file, renamed over the destination once whole:
    // no copy of the encoded file is held, and a failure leaves what was there before.
    AtomicFileWriter file(FileSystem::Get(), path);
    if (!file.Open()) {
        log::Error("PNG::WriteImageFile: cannot open %s for writing", path);
        return false;
    }
    BufferedFileStream out(file);
    // Flush must come after WriteWhole to pass on the last block under 64 KB, and before Commit,
    // or the file would be committed without its tail.
    if (!WriteWhole(out, width, height, stride, firstPixel, channels, compression) || !out.Flush() ||
        !file.Commit()) {
        log::Error("PNG::WriteImageFile: writing %s failed; the file is unchanged", path);
        return false;
    }
    return true;
}

EncodedImage EncodeImage(int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel, int32_t channels,
                         bool noFiltering) {
    EncodedImage result;
    // The stream starts at InitialCapacity bytes and grows as libpng writes.
    MemoryStream out(InitialCapacity(width, height), MemoryStream::kDefaultGrowthStep);
    if (!WriteImage(out, width, height, stride, firstPixel, channels, noFiltering)) return result;
    // The encoded bytes are copied out of the stream, which is freed on return; failed is set
    // false only after that copy.
    result.bytes.assign(out.GetData(), out.GetData() + out.GetSize());
    result.failed = false;
    return result;
}

}  // namespace talvo::PNG
