/*
 * Encodes one tile into memory in the configured format and writes it through an atomic file
 * writer. Formats other than PNG and JPEG go straight to WriteImage. TileFileWriter clears
 * leftover temporaries from each tile folder once, before tiles go there.
 */
#include "image/tiles/TileFileWriter.h"

#include <algorithm>
#include <climits>

#include "foundation/fs/AtomicFileWriter.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "image/codecs/ImageWriter.h"
#include "image/jpeg/JPEGWriter.h"
#include "image/png/PNGWriter.h"

namespace talvo::image {

TileEncoder::TileEncoder(ImageFileFormat format, int32_t option) : format_(format), option_(option) {}

std::span<const uint8_t> TileEncoder::Encode(int32_t stride, const uint8_t* firstPixel, int32_t channels,
                                                int32_t width, int32_t height) {
    if (format_ == ImageFileFormat::PNG && option_ == kWriteOptionFast) {
        return fastPng_.Encode(width, height, stride, firstPixel, channels);
    }
    if (format_ == ImageFileFormat::JPEG) return jpeg_.Encode(width, height, stride, firstPixel, 95);
    EncodedImage encoded = PNG::EncodeImage(width, height, stride, firstPixel, channels, option_ != 1);
    if (encoded.failed) return {};
    // The bytes are kept in the encoder, so the returned span stays valid after Encode returns,
    // until the next Encode.
    encoded_ = std::move(encoded.bytes);
    return encoded_;
}

bool TileEncoder::Write(const Path& path, int32_t stride, const uint8_t* firstPixel, int32_t channels, int32_t width,
                        int32_t height) {
    if (format_ != ImageFileFormat::PNG && format_ != ImageFileFormat::JPEG) {
        return WriteImage(stride, firstPixel, channels, width, height, path, format_, option_);
    }
    const std::span<const uint8_t> bytes = Encode(stride, firstPixel, channels, width, height);
    // The file writer takes an int32 length, so larger encodings are refused; an empty span is how
    // Encode reports a failed PNG encoding.
    if (bytes.empty() || bytes.size() > INT32_MAX) {
        log::Error("TileEncoder::Write: couldn't encode %s", path);
        return false;
    }
    AtomicFileWriter file(FileSystem::Get(), path, AtomicWriteDurability::Deferred);
    // The short-circuit keeps the order Open, Write, Commit; a failure at any step skips the rest
    // and returns false.
    if (!file.Open() || !file.Write(bytes.data(), static_cast<int32_t>(bytes.size())) || !file.Commit()) {
        log::Error("TileEncoder::Write: couldn't write %s", path);
        return false;
    }
    return true;
}

void TileFileWriter::PrepareFolder(const Path& folder) {
    // A folder already prepared returns here, so many tiles in one folder clean it only once.
    if (std::find(folders_.begin(), folders_.end(), folder) != folders_.end()) return;
    AtomicFileWriter::RemoveStaleTemporaries(FileSystem::Get(), folder);
    folders_.push_back(folder);
}

}  // namespace talvo::image
