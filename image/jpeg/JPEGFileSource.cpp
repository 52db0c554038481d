/*
 * Implements libjpeg source callbacks over a File: the buffer is allocated on the first fill, each
 * fill reads the next chunk, and a skip either moves within the buffer or seeks past it.
 */
#include "image/jpeg/JPEGFileSource.h"

#include <algorithm>
#include <climits>

#include <jerror.h>

#include "foundation/fs/File.h"

namespace talvo::JPEG {
namespace {

FileSource* Self(j_decompress_ptr cinfo) {
    // Valid because pub is FileSource's first member and Attach stores its address.
    return reinterpret_cast<FileSource*>(cinfo->src);
}

void InitSource(j_decompress_ptr cinfo) {
    cinfo->src->next_input_byte = nullptr;
    cinfo->src->bytes_in_buffer = 0;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    static const JOCTET kFakeEnd[2] = {0xFF, JPEG_EOI};
    FileSource* self = Self(cinfo);
    if (!self->buffer) {
        const int64_t size = self->file->GetSize();
        // Sized to the smaller of the request and the file, within 1..INT32_MAX: asking for 65536
        // bytes of a 1000-byte file gives 1000 bytes, and an empty file still gets 1.
        self->bufferSize = static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(self->requestedSize, size), 1, INT32_MAX));
        self->buffer = std::make_unique<uint8_t[]>(static_cast<size_t>(self->bufferSize));
    }
    const int32_t count = self->file->Read(self->buffer.get(), self->bufferSize);
    if (count <= 0) {
        // Nothing read at position 0 means an empty file, which fails the decode; otherwise the
        // file ended mid-stream.
        if (self->file->Tell() <= 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // The two-byte end-of-image marker lets libjpeg finish the image instead of asking for
        // more data again.
        self->pub.next_input_byte = kFakeEnd;
        self->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    self->pub.next_input_byte = self->buffer.get();
    self->pub.bytes_in_buffer = static_cast<size_t>(count);
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    FileSource* self = Self(cinfo);
    if (static_cast<size_t>(count) > self->pub.bytes_in_buffer) {
        // Drops what is buffered and seeks past the rest, so the next fill reads from the new
        // place.
        self->file->Seek(count - static_cast<long>(self->pub.bytes_in_buffer), SeekOrigin::Current);
        self->pub.next_input_byte = nullptr;
        self->pub.bytes_in_buffer = 0;
    } else {
        self->pub.next_input_byte += count;
        self->pub.bytes_in_buffer -= static_cast<size_t>(count);
    }
}

void TermSource(j_decompress_ptr) {}

}  // namespace

FileSource::FileSource(File& source, int32_t requested) : pub{}, file(&source), requestedSize(requested) {
    pub.init_source = InitSource;
    pub.fill_input_buffer = FillInputBuffer;
    pub.skip_input_data = SkipInputData;
    pub.resync_to_restart = jpeg_resync_to_restart;
    pub.term_source = TermSource;
}

void FileSource::Attach(j_decompress_ptr cinfo) {
    cinfo->src = &pub;
}

}  // namespace talvo::JPEG
