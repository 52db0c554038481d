#include "image/tiles/TileFileWriter.h"

#include <algorithm>

#include "foundation/fs/AtomicFileWriter.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/Log.h"
#include "image/codecs/ImageWriter.h"
#include "image/jpeg/JPEGWriter.h"
#include "image/png/PNGWriter.h"

namespace talvo::image {
namespace {

// More than a PNG of these pixels can take: the filtered rows, plus deflate's and the chunks'
// overhead (a few bytes per block of thousands) with room to spare.
size_t PngBound(int32_t width, int32_t height) {
    const size_t raw = static_cast<size_t>(height) * (static_cast<size_t>(width) * 4 + 1);
    return raw + raw / 64 + 4096;
}

}  // namespace

TileFileWriter::TileFileWriter(ImageFileFormat format, int32_t option) : format_(format), option_(option) {}

std::pair<const uint8_t*, size_t> TileFileWriter::Encode(int32_t stride, const uint8_t* firstPixel, int32_t channels,
                                                         int32_t width, int32_t height) {
    if (format_ == ImageFileFormat::JPEG) {
        EncodedImage jpeg = JPEG::EncodeImage(width, height, stride, firstPixel, 95);
        if (jpeg.failed) return {nullptr, 0};
        encoded_ = std::move(jpeg.bytes);
        return {encoded_.data(), encoded_.size()};
    }
    const size_t bound = PngBound(width, height);
    if (bound > INT32_MAX) return {nullptr, 0};
    if (bound > bufferSize_) {
        buffer_.reset(new uint8_t[bound]);
        bufferSize_ = bound;
    }
    MemoryStream out(buffer_.get(), 0, static_cast<int32_t>(bufferSize_));
    PNG::ImageWriter writer;
    if (!writer.Init(out, width, height, channels, PngCompressionFor(option_), 0) ||
        !writer.WriteImage(firstPixel, stride) || !writer.Finish()) {
        return {nullptr, 0};
    }
    return {buffer_.get(), static_cast<size_t>(out.GetSize())};
}

bool TileFileWriter::Write(const Path& path, int32_t stride, const uint8_t* firstPixel, int32_t channels,
                           int32_t width, int32_t height) {
    if (format_ != ImageFileFormat::PNG && format_ != ImageFileFormat::JPEG) {
        return WriteImage(stride, firstPixel, channels, width, height, path, format_, option_);
    }
    FileSystem& fs = FileSystem::Get();
    const Path folder = path.GetParent();
    if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) {
        // Once per folder rather than once per file: a sweep reads the whole folder.
        AtomicFileWriter::RemoveStaleTemporaries(fs, folder);
        folders_.push_back(folder);
    }
    const auto [bytes, size] = Encode(stride, firstPixel, channels, width, height);
    if (bytes == nullptr || size > INT32_MAX) {
        log::Error("TileFileWriter::Write: couldn't encode %s", path);
        return false;
    }
    AtomicFileWriter file(fs, path, AtomicWriteDurability::Deferred);
    if (!file.Open() || !file.Write(bytes, static_cast<int32_t>(size)) || !file.Commit()) {
        log::Error("TileFileWriter::Write: couldn't write %s", path);
        return false;
    }
    return true;
}

bool TileFileWriter::Finish() {
    bool synced = true;
    for (const Path& folder : folders_) {
        synced = AtomicFileWriter::SyncWrittenFiles(FileSystem::Get(), folder) && synced;
    }
    folders_.clear();
    return synced;
}

}  // namespace talvo::image
