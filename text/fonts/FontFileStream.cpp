/*
 * Builds the FreeType stream record for a font file. Files up to kWholeFontFileBytes are read into
 * the record's buffer and served from memory; larger ones stay open and are read through
 * ReadFontStream. In both cases a leading marker, when present, is skipped by offsetting every
 * position by `skip`. The stream's descriptor points back at the heap-held FontFileSource, so it
 * stays valid when the owning pointer is moved.
 */
#include "text/fonts/FontFileStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace talvo::text {
namespace {

unsigned long ReadFontStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    auto* source = static_cast<FontFileSource*>(stream->descriptor.pointer);
    if (source == nullptr || source->file == nullptr) return 0;
    const int64_t position = static_cast<int64_t>(offset) + source->skip;
    // FreeType calls with a count of zero only to seek, and treats any nonzero result as an error,
    // so a failed seek returns 1 in that case and 0 bytes otherwise.
    if (source->file->Seek(position, SeekOrigin::Begin) != position) return count == 0 ? 1 : 0;  // a failed seek is an error
    if (count == 0) return 0;
    unsigned long done = 0;
    while (done < count) {
        // File::Read takes an int32 count, so large requests go in pieces; a short or failed read
        // ends the loop and FreeType sees fewer bytes than it asked for.
        const auto chunk = static_cast<int32_t>(std::min<unsigned long>(count - done, std::numeric_limits<int32_t>::max()));
        const int32_t read = source->file->Read(buffer + done, chunk);
        if (read <= 0) break;
        done += static_cast<unsigned long>(read);
    }
    return done;
}

// The record owns the file: closing only forgets it.
void CloseFontStream(FT_Stream stream) {
    stream->descriptor.pointer = nullptr;
    stream->size = 0;
    stream->base = nullptr;
}

bool HasMarker(const uint8_t* head, int64_t size) {
    return size >= static_cast<int64_t>(sizeof(kFontFileMarker)) && std::memcmp(head, kFontFileMarker, sizeof(kFontFileMarker)) == 0;
}

// All `size` bytes of `file` from its start; false when fewer could be read.
bool ReadWhole(File& file, std::vector<uint8_t>& bytes, int64_t size) {
    if (file.Seek(0, SeekOrigin::Begin) != 0) return false;
    bytes.resize(static_cast<size_t>(size));
    int64_t got = 0;
    while (got < size) {
        const int32_t n = file.Read(bytes.data() + got, static_cast<int32_t>(size - got));
        if (n <= 0) return false;
        got += n;
    }
    return true;
}

}  // namespace

std::unique_ptr<FontFileSource> MakeFontFileSource(std::unique_ptr<File> file) {
    const int64_t size = file->GetSize();
    // The stream size is an unsigned long, so an unknown negative size or one beyond the range of
    // long is refused.
    if (size < 0 || size > static_cast<int64_t>(std::numeric_limits<long>::max())) return nullptr;
    auto source = std::make_unique<FontFileSource>();
    source->stream.descriptor.pointer = source.get();
    source->stream.close = CloseFontStream;
    if (size <= kWholeFontFileBytes) {
        if (!ReadWhole(*file, source->bytes, size)) return nullptr;
        source->skip = HasMarker(source->bytes.data(), size) ? static_cast<int64_t>(sizeof(kFontFileMarker)) : 0;
        // No read function: FreeType takes the bytes from memory.
        source->stream.base = source->bytes.data() + source->skip;
        source->stream.size = static_cast<unsigned long>(size - source->skip);
        return source;
    }
    uint8_t head[sizeof(kFontFileMarker)] = {};
    file->Seek(0, SeekOrigin::Begin);
    const int32_t read = file->Read(head, sizeof(head));
    // A failed or short read leaves `read` below 16, so HasMarker's size test treats the file as
    // unmarked.
    source->skip = HasMarker(head, read) ? static_cast<int64_t>(sizeof(head)) : 0;
    source->file = std::move(file);
    source->stream.size = static_cast<unsigned long>(size - source->skip);
    source->stream.read = ReadFontStream;
    return source;
}

}  // namespace talvo::text
