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
    if (source->file->Seek(position, SeekOrigin::Begin) != position) return count == 0 ? 1 : 0;  // a failed seek is an error
    if (count == 0) return 0;
    unsigned long done = 0;
    while (done < count) {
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

}  // namespace

std::unique_ptr<FontFileSource> MakeFontFileSource(std::unique_ptr<File> file) {
    const int64_t size = file->GetSize();
    if (size < 0 || size > static_cast<int64_t>(std::numeric_limits<long>::max())) return nullptr;
    auto source = std::make_unique<FontFileSource>();
    uint8_t head[sizeof(kFontFileMarker)] = {};
    file->Seek(0, SeekOrigin::Begin);
    const int32_t read = file->Read(head, sizeof(head));
    const bool marked = read == static_cast<int32_t>(sizeof(head)) && std::memcmp(head, kFontFileMarker, sizeof(head)) == 0;
    source->skip = marked ? static_cast<int64_t>(sizeof(head)) : 0;
    source->file = std::move(file);
    source->stream.size = static_cast<unsigned long>(size - source->skip);
    source->stream.descriptor.pointer = source.get();
    source->stream.read = ReadFontStream;
    source->stream.close = CloseFontStream;
    return source;
}

}  // namespace talvo::text
