/*
 * Compresses and inflates whole buffers through one 32 KiB stack buffer, copying it out each time
 * it fills. Compress builds a local vector and swaps it in only on success; Decompress appends
 * directly, checking a running count against its cap.
 */
#include "image/zlib/Zlib.h"

#include <zlib.h>

#include <climits>
#include <string>

#include "foundation/log/Log.h"

namespace talvo::zlib {
namespace {

constexpr size_t kBufferSize = 32768;

std::string Failure(const char* what, int code, const z_stream& stream) {
    return std::string(what) + ": (" + std::to_string(code) + ") " + (stream.msg != nullptr ? stream.msg : "");
}

}  // namespace

bool Compress(const uint8_t* input, size_t size, std::vector<uint8_t>& output, int32_t level) {
    z_stream stream{};
    // avail_in is a uInt, so one call takes at most UINT_MAX bytes; larger inputs are refused with
    // the same message as a failed init.
    if (size > UINT_MAX || deflateInit(&stream, level) != Z_OK) {
        log::Error("zlib::Compress: deflateInit failed");
        return false;
    }
    std::vector<uint8_t> result;
    uint8_t buffer[kBufferSize];
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = buffer;
    stream.avail_out = kBufferSize;
    auto drainIfFull = [&] {
        if (stream.avail_out == 0) {
            result.insert(result.end(), buffer, buffer + kBufferSize);
            stream.next_out = buffer;
            stream.avail_out = kBufferSize;
        }
    };
    while (stream.avail_in > 0) {
        const int code = deflate(&stream, Z_NO_FLUSH);
        if (code != Z_OK) {
            log::Error("zlib::Compress: %s", Failure("Exception during zlib deflate", code, stream));
            deflateEnd(&stream);
            return false;
        }
        drainIfFull();
    }
    int code = Z_OK;
    // Z_FINISH returns Z_OK while it still needs output room, so the buffer is drained and deflate
    // called again until Z_STREAM_END or an error.
    while (code == Z_OK) {
        code = deflate(&stream, Z_FINISH);
        drainIfFull();
    }
    if (code != Z_STREAM_END) {
        log::Error("zlib::Compress: %s", Failure("Exception during zlib compression", code, stream));
        deflateEnd(&stream);
        return false;
    }
    // Only the filled part of the last buffer is copied: with 100 bytes still free, kBufferSize -
    // 100 bytes.
    result.insert(result.end(), buffer, buffer + (kBufferSize - stream.avail_out));
    deflateEnd(&stream);
    output.swap(result);
    return true;
}

bool Decompress(const uint8_t* input, size_t size, std::vector<uint8_t>& output, size_t maxOutput) {
    z_stream stream{};
    if (size > UINT_MAX || inflateInit(&stream) != Z_OK) {
        log::Error("zlib::Decompress: inflateInit failed");
        return false;
    }
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(size);
    uint8_t buffer[kBufferSize];
    size_t produced = 0;
    int code = Z_OK;
    while (code == Z_OK) {
        stream.next_out = buffer;
        stream.avail_out = kBufferSize;
        code = inflate(&stream, Z_NO_FLUSH);
        const size_t count = kBufferSize - stream.avail_out;
        // Checked before appending, so the output never passes maxOutput; under the default cap,
        // inflation fails once one more buffer would cross 256 MiB.
        if (produced + count > maxOutput) {
            inflateEnd(&stream);
            log::Error("zlib::Decompress: the output is larger than %d bytes", maxOutput);
            return false;
        }
        output.insert(output.end(), buffer, buffer + count);
        produced += count;
    }
    inflateEnd(&stream);
    // Any code other than Z_OK ends the loop; only Z_STREAM_END marks a complete stream, so a
    // truncated input fails.
    if (code == Z_STREAM_END) return true;
    log::Error("zlib::Decompress: %s", Failure("Exception during zlib decompression", code, stream));
    return false;
}

}  // namespace talvo::zlib
