/*
 * Implements the inflating reader and deflating writer over zlib. The reader's Refill and ReadPast
 * both go through Inflate, which hands zlib whatever unread bytes the source buffer holds and
 * consumes only what zlib took; once ended_ is set, every later call delivers nothing. The writer
 * runs each Write through the fixed out_ buffer into the sink, and its destructor finishes the
 * stream with Z_FINISH before deflateEnd.
 */
#include "vector/io/ZStream.h"

#include <zlib.h>

#include <cstring>

namespace talvo::xvg {

struct ZStreamReader::State {
    z_stream z{};
};

ZStreamReader::ZStreamReader(BufferedStreamReader* source, int32_t capacity)
    : BufferedStreamReader(nullptr, capacity), compressed_(source), state_(std::make_unique<State>()) {
    // On failure both the source and the zlib state are dropped: Inflate then returns 0 at once,
    // and the destructor skips inflateEnd, which may only follow a successful inflateInit.
    if (inflateInit(&state_->z) != Z_OK) {
        compressed_ = nullptr;
        state_.reset();
    }
}

ZStreamReader::~ZStreamReader() {
    if (state_) inflateEnd(&state_->z);
}

int32_t ZStreamReader::Refill() { return Inflate(buffer_.data(), static_cast<uint32_t>(buffer_.size())); }

int32_t ZStreamReader::ReadPast(uint8_t* out, uint32_t length) { return Inflate(out, length); }

int32_t ZStreamReader::Inflate(uint8_t* out, uint32_t length) {
    if (compressed_ == nullptr || ended_) return 0;
    z_stream& z = state_->z;
    z.next_out = out;
    z.avail_out = static_cast<uInt>(length);
    while (z.avail_out > 0) {
        if (compressed_->UnreadCount() == 0 && !compressed_->RefillIfEmpty()) {
            // The compressed data ran out before the end of the zlib stream.
            failed_ = true;
            ended_ = true;
            break;
        }
        const int32_t offered = compressed_->UnreadCount();
        z.next_in = const_cast<Bytef*>(compressed_->Unread());
        z.avail_in = static_cast<uInt>(offered);
        const int result = inflate(&z, Z_SYNC_FLUSH);
        // Only the bytes zlib took are consumed; the rest stay unread in the source for the next
        // pass of the loop or the next call.
        compressed_->Consume(offered - static_cast<int32_t>(z.avail_in));
        if (result == Z_STREAM_END) {
            ended_ = true;
            break;
        }
        // Z_BUF_ERROR with all input taken only asks for more input; anything else ends the data.
        if (result == Z_BUF_ERROR && z.avail_in == 0) continue;
        if (result != Z_OK) {
            failed_ = true;
            ended_ = true;
            break;
        }
    }
    // The bytes written into out, fewer than length when the stream ended, was cut or failed on
    // the way.
    return static_cast<int32_t>(length - z.avail_out);
}

struct ZStreamWriter::State {
    z_stream z{};
    bool ok = false;
};

ZStreamWriter::ZStreamWriter(IStreamWriter* sink, int32_t level) : sink_(sink), state_(std::make_unique<State>()) {
    state_->ok = deflateInit(&state_->z, level) == Z_OK;
}

ZStreamWriter::~ZStreamWriter() {
    if (!state_->ok) return;
    Write(nullptr, 0, Z_FINISH);
    deflateEnd(&state_->z);
}

int32_t ZStreamWriter::Write(const void* data, int32_t length) { return Write(data, length, Z_NO_FLUSH); }

int32_t ZStreamWriter::Write(const void* data, int32_t length, int32_t flush) {
    if (!state_->ok || length < 0) return 0;
    z_stream& z = state_->z;
    z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z.avail_in = static_cast<uInt>(length);
    do {
        z.next_out = out_.data();
        z.avail_out = static_cast<uInt>(out_.size());
        const int result = deflate(&z, flush);
        if (result == Z_STREAM_ERROR) return 0;
        const int32_t produced = static_cast<int32_t>(out_.size() - z.avail_out);
        if (produced > 0 && sink_->Write(out_.data(), produced) != produced) return 0;
        if (result == Z_STREAM_END) break;
    } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    return length;
}

}  // namespace talvo::xvg
