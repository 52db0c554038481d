/*
 * Decodes the pixels of lossless SWF bitmaps from a source reader and writes SWF bitmaps as PNG
 * files. The LosslessBitmapStream constructor works out the per-format pixel, palette-entry and
 * row-padding sizes and reads the colour table at once. After that, pixels come either as RGBA
 * through ReadRow, which SaveLosslessBitmapAsPNG uses, or as buffered reader bytes through Refill.
 * Both paths advance the same pixel count and status. The PNG writer writes through an
 * AtomicFileWriter, so a failed or cancelled write never leaves a partial file. The
 * JPEG-with-alpha writers decode a JPEG from a file or from memory, then fill its alpha from a
 * reader.
 */
#include "vector/swf/LosslessBitmap.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "foundation/fs/AtomicFileWriter.h"
#include "foundation/fs/File.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/fs/Stream.h"
#include "foundation/log/Log.h"
#include "image/codecs/ImageLoader.h"
#include "image/data/ImageData.h"
#include "image/data/PixelOps.h"
#include "image/jpeg/JPEGLoader.h"
#include "image/png/PNGWriter.h"

namespace talvo::xvg::swf {

LosslessBitmapStream::LosslessBitmapStream(IStreamReader* source, uint16_t width, uint16_t height, uint8_t format,
                                           bool hasAlpha, uint32_t colours)
    : BitmapStream(source) {
    width_ = width;
    height_ = height;
    format_ = format;
    hasAlpha_ = hasAlpha ? 1 : 0;
    // Format 3 stores one palette-index byte per pixel. Format 4 stores two bytes, or four with
    // alpha. Any other format stores four bytes.
    sourcePixelSize_ = format == 3 ? 1 : format == 4 ? (hasAlpha ? 4 : 2) : 4;
    entrySize_ = format == 3 ? (hasAlpha ? 4 : 3) : sourcePixelSize_;
    // Each source row is padded to a multiple of 4 bytes. A format-3 row 5 pixels wide (5 bytes)
    // gets 3 bytes of padding; a format-4 row 8 pixels wide (16 bytes) gets none.
    rowPadding_ = static_cast<int32_t>((4 - (int64_t{width} * sourcePixelSize_) % 4) % 4);
    if (format == 3) {
        // With 256 colours and alpha, the table takes 1024 bytes.
        colourTable_.resize(static_cast<size_t>(colours) * entrySize_);
        const int32_t got = source != nullptr && !colourTable_.empty()
                                ? source->Read(colourTable_.data(), static_cast<uint32_t>(colourTable_.size()))
                                : 0;
        // When the read is short, Refill then produces nothing, because the status is no longer
        // Decoding. ReadPixel still finds an empty table and reports BadColourIndex. With zero
        // colours nothing is read and the status stays Decoding, but every index then lands
        // outside the empty table.
        if (got < static_cast<int32_t>(colourTable_.size())) {
            status_ = BitmapStatus::SourceShort;
            colourTable_.clear();
        }
    }
}

bool LosslessBitmapStream::ReadPixel(uint8_t out[4]) {
    std::array<uint8_t, 4> raw{};
    // `raw` is zeroed, and only the first sourcePixelSize_ bytes are filled.
    if (source_ == nullptr || source_->Read(raw.data(), static_cast<uint32_t>(sourcePixelSize_)) < sourcePixelSize_) {
        status_ = BitmapStatus::SourceShort;
        return false;
    }
    if (format_ == 3) {
        // The bound check also covers an index past the colour count. Index 10 with 4-byte entries
        // starts at 40 and needs a table of at least 44 bytes.
        const size_t at = size_t{raw[0]} * static_cast<size_t>(entrySize_);
        if (at + static_cast<size_t>(entrySize_) > colourTable_.size()) {
            status_ = BitmapStatus::BadColourIndex;
            return false;
        }
        out[0] = colourTable_[at];
        out[1] = colourTable_[at + 1];
        out[2] = colourTable_[at + 2];
        out[3] = hasAlpha_ != 0 ? colourTable_[at + 3] : 255;
    } else if (hasAlpha_ != 0) {
        out[0] = raw[1];
        out[1] = raw[2];
        out[2] = raw[3];
        out[3] = raw[0];
    } else if (format_ == 4) {
        // The two bytes form a little-endian value holding 5 bits per channel, red highest.
        // `expand` copies each channel's top bits into the low bits, so 31 becomes 255 and 16
        // becomes 132.
        const uint32_t v = raw[0] | (uint32_t{raw[1]} << 8);
        auto expand = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
        out[0] = expand((v >> 10) & 31);
        out[1] = expand((v >> 5) & 31);
        out[2] = expand(v & 31);
        out[3] = 255;
    } else {
        // The first byte of each 4-byte pixel is skipped, and the pixel is made opaque.
        out[0] = raw[1];
        out[1] = raw[2];
        out[2] = raw[3];
        out[3] = 255;
    }
    return true;
}

bool LosslessBitmapStream::SkipPadding() {
    if (rowPadding_ == 0) return true;
    std::array<uint8_t, 4> scratch{};
    if (source_ == nullptr || source_->Read(scratch.data(), static_cast<uint32_t>(rowPadding_)) < rowPadding_) {
        status_ = BitmapStatus::SourceShort;
        return false;
    }
    return true;
}

void LosslessBitmapStream::CountPixel() {
    ++pixelsDone_;
    // Reaching width*height sets Done, which ends Refill's loop.
    if (pixelsDone_ == int64_t{width_} * height_) status_ = BitmapStatus::Done;
}

bool LosslessBitmapStream::ReadRow(uint8_t* out, uint32_t rowBytes) {
    // A rowBytes of 40 allows at most 10 pixels, whatever the width.
    const uint32_t pixels = std::min<uint32_t>(width_, rowBytes / 4);
    for (uint32_t x = 0; x < pixels; ++x) {
        if (!ReadPixel(out + size_t{x} * 4)) return false;
        CountPixel();
    }
    return SkipPadding();
}

int32_t LosslessBitmapStream::Refill() {
    // Without alpha, only the first three RGBA bytes of each pixel are copied.
    const int32_t pixelBytes = hasAlpha_ != 0 ? 4 : 3;
    const int64_t total = int64_t{width_} * height_;
    int32_t produced = 0;
    // The loop stops when the status changes, when every pixel is done, or when the buffer cannot
    // hold another whole pixel, so a pixel is never split between refills.
    while (status_ == BitmapStatus::Decoding && pixelsDone_ < total && produced + pixelBytes <= kBufferSize) {
        // Padding is read at the start of each row after the first. The padding after the last row
        // is never read. With a zero width the total is 0, so the loop never reaches the modulo.
        if (pixelsDone_ > 0 && pixelsDone_ % width_ == 0 && !SkipPadding()) break;
        std::array<uint8_t, 4> rgba{};
        if (!ReadPixel(rgba.data())) break;
        std::memcpy(buffer_.data() + produced, rgba.data(), static_cast<size_t>(pixelBytes));
        produced += pixelBytes;
        CountPixel();
    }
    return produced;
}

namespace {

// A write-only Stream over an AtomicFileWriter: the PNG appears under its name only when whole.
class AtomicFileStream final : public Stream {
public:
    explicit AtomicFileStream(AtomicFileWriter& writer) : writer_(writer) {}
    // The stream only appends: reading and seeking return -1, and the size is the number of bytes
    // written so far.
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void* source, int32_t count) override {
        // The failure is remembered so that the final check refuses to commit even if the PNG
        // writer ignores the -1.
        if (!writer_.Write(source, count)) {
            failed_ = true;
            return -1;
        }
        position_ += count;
        return count;
    }
    int64_t GetMaxSize() override { return -1; }
    int64_t GetSize() override { return position_; }
    int64_t GetPosition() override { return position_; }
    int64_t Seek(int64_t, SeekOrigin) override { return -1; }
    bool Failed() const { return failed_; }

private:
    AtomicFileWriter& writer_;
    int64_t position_ = 0;
    bool failed_ = false;
};

}  // namespace

bool SaveLosslessBitmapAsPNG(LosslessBitmapStream& stream, const Path& path, int32_t width, int32_t height,
                             bool hasAlpha, const std::atomic<bool>* cancelled) {
    // The product is taken in 64 bits, so a large width times height cannot overflow before the
    // limit check.
    if (width <= 0 || height <= 0 || int64_t{width} * height > image::kMaxImagePixels) {
        log::Error("SaveLosslessBitmapAsPNG: refusing a %dx%d bitmap for %s", width, height, path.GetString());
        return false;
    }
    FileSystem& fs = FileSystem::Get();
    AtomicFileWriter writer(fs, path);
    if (!writer.Open()) return false;
    AtomicFileStream out(writer);
    const int32_t channels = hasAlpha ? 4 : 3;
    PNG::ImageWriter png;
    if (!png.Init(out, width, height, channels, false, 0)) return false;
    // One RGBA row is reused for every row, and ReadRow is given width*4 bytes so it fills a whole
    // row.
    image::ImageDataPtr row = image::ImageDataPtr::Create(width, 1, 4, image::ImageAllocPadding::Even);
    if (!row) return false;
    int64_t sinceFlush = 0;
    for (int32_t y = 0; y < height; ++y) {
        // A bitmap of 2^28 pixels takes seconds: a load given up (the program ending) stops here,
        // and the writer takes its unfinished file away.
        if (cancelled != nullptr && cancelled->load(std::memory_order_relaxed)) {
            log::Info("SaveLosslessBitmapAsPNG: cancelled at row %d of %d; %s is not written", y, height,
                      path.GetString());
            return false;
        }
        if (!stream.ReadRow(row->Pixels(), static_cast<uint32_t>(width) * 4)) {
            // A bitmap cut short or holding a bad colour index is not written as if it were whole.
            log::Error("SaveLosslessBitmapAsPNG: the pixel data of %s %s at row %d", path.GetString(),
                       stream.GetStatus() == BitmapStatus::BadColourIndex ? "holds a colour index outside its table"
                                                                          : "ends early",
                       y);
            return false;
        }
        if (hasAlpha) image::UnpremultiplyAlpha(*row);
        if (!png.WriteRow(row->Pixels())) return false;
        // A flush happens about every 1 MiB of pixel bytes. For an RGB row 1000 pixels wide (3000
        // bytes), the first flush comes after 350 rows, since 350*3000 = 1,050,000 passes 0xFFFFF.
        sinceFlush += int64_t{channels} * width;
        if (sinceFlush > 0xFFFFF) {
            png.Flush();
            sinceFlush = 0;
        }
    }
    // The commit is made only when Finish succeeded and no write failed.
    if (!png.Finish() || out.Failed()) return false;
    return writer.Commit();
}

namespace {

// Three bytes are required: the start-of-image marker FF D8, then the FF that opens the next
// marker.
bool IsJpegSignature(const uint8_t* bytes, size_t size) {
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// Takes one alpha byte per pixel of the decoded picture from the reader, un-premultiplies and
// writes the PNG whole.
bool ApplyAlphaAndSave(image::ImageFile& decoded, const Path& pngPath, IStreamReader& alphaReader) {
    image::ImageData& pixels = *decoded.data;
    std::vector<uint8_t> alphaRow(static_cast<size_t>(pixels.width));
    bool alphaLeft = true;
    for (int32_t y = 0; y < pixels.height && alphaLeft; ++y) {
        // A negative return from the reader counts as 0 bytes. Each alpha byte goes into byte 3 of
        // its 4-byte pixel.
        const int32_t read = std::max(alphaReader.Read(alphaRow.data(), static_cast<uint32_t>(pixels.width)), 0);
        uint8_t* row = pixels.Row(y);
        for (int32_t x = 0; x < read; ++x) row[size_t{static_cast<uint32_t>(x)} * 4 + 3] = alphaRow[static_cast<size_t>(x)];
        // A short row ends the loop. If the reader gives only 60 of 100 bytes on row 5, pixels 0
        // to 59 of that row get the read alpha, and the rest of the row and every later row keep
        // the decoder's alpha.
        alphaLeft = read == pixels.width;
    }
    image::UnpremultiplyAlpha(pixels);
    if (!PNG::WriteImageFile(pngPath, pixels.width, pixels.height, pixels.stride, pixels.Pixels(), 4, false)) {
        log::Error("SavePNGFromJpegWithAlpha: Could not save %s", FileSystem::Get().ToNativePath(pngPath));
        return false;
    }
    return true;
}

}  // namespace

bool SavePNGFromJpegWithAlpha(const Path& jpegPath, const Path& pngPath, IStreamReader& alphaReader) {
    FileSystem& fs = FileSystem::Get();
    std::unique_ptr<File> file = fs.OpenFile(jpegPath, FileOpenMode::FS_READ);
    if (!file) {
        log::Error("SavePNGFromJpegWithAlpha: Could not open %s", fs.ToNativePath(jpegPath));
        return false;
    }
    std::array<uint8_t, 3> signature{};
    const int32_t got = file->Read(signature.data(), 3);
    // The position is reset before the check, so the loader reads the file from its first byte.
    file->Seek(0, SeekOrigin::Begin);
    if (got != 3 || !IsJpegSignature(signature.data(), signature.size())) {
        log::Error("SavePNGFromJpegWithAlpha: Invalid JPEG %s", fs.ToNativePath(jpegPath));
        return false;
    }
    image::ImageFile decoded;
    const bool loaded = image::JPEGLoader().LoadFromFile(*file, decoded, image::ImageAllocPadding::Exact);
    // The JPEG file is closed before the PNG is written.
    file.reset();
    if (!loaded || !decoded.data) {
        log::Error("SavePNGFromJpegWithAlpha: Could not decode %s", fs.ToNativePath(jpegPath));
        return false;
    }
    return ApplyAlphaAndSave(decoded, pngPath, alphaReader);
}

bool SavePNGFromJpegWithAlpha(std::span<const uint8_t> jpeg, const Path& pngPath, IStreamReader& alphaReader) {
    FileSystem& fs = FileSystem::Get();
    // MemoryStream takes an int32_t size, so larger data is refused.
    if (!IsJpegSignature(jpeg.data(), jpeg.size()) || jpeg.size() > static_cast<size_t>(INT32_MAX)) {
        log::Error("SavePNGFromJpegWithAlpha: Invalid JPEG for %s", fs.ToNativePath(pngPath));
        return false;
    }
    MemoryStream stream(jpeg.data(), static_cast<int32_t>(jpeg.size()));
    image::ImageFile decoded;
    if (!image::JPEGLoader().LoadFromMemory(stream, decoded, image::ImageAllocPadding::Exact) || !decoded.data) {
        log::Error("SavePNGFromJpegWithAlpha: Could not decode the JPEG for %s", fs.ToNativePath(pngPath));
        return false;
    }
    return ApplyAlphaAndSave(decoded, pngPath, alphaReader);
}

}  // namespace talvo::xvg::swf
