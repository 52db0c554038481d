/*
 * Wraps libpng's three reading modes behind plain functions. GetImageInfo pulls just the header
 * through a stream read callback, ReadProgressive pushes 4096-byte blocks into libpng's
 * progressive reader and receives rows through callbacks, and ReadImage decodes a whole in-memory
 * file with the row API. On each path the file's bytes pass through a ChunkGuard before libpng
 * acts on them. libpng reports errors by longjmp, so each setjmp sits in a small function whose
 * frame holds nothing with a destructor, and the calling function destroys the libpng structs
 * afterwards on every path.
 */
#include "image/png/PNGReader.h"
#include "image/png/PNGChunkGuard.h"

#include <png.h>

#include <csetjmp>
#include <algorithm>
#include <cstring>
#include <vector>
#include <climits>

#include "foundation/fs/Stream.h"
#include "foundation/log/Log.h"

namespace talvo::PNG {
namespace {

constexpr int32_t kChunkSize = 4096;

// libpng requires an error handler not to return; the jump goes back to the setjmp in ReadInfo.
[[noreturn]] void InfoErrorHandler(png_structp png, png_const_charp message) {
    log::Error("PNG error: %s", message);
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Read-callback state for GetImageInfo: the stream to pull from and a guard that is fed every byte
// read.
struct GuardedStream {
    Stream* stream;
    ChunkGuard guard;
};

// Bytes left in the stream from its position; -1 when it cannot tell.
int64_t Remaining(Stream& stream) {
    const int64_t size = stream.GetSize();
    const int64_t position = stream.GetPosition();
    // A stream of 1000 bytes at position 8 has 992 left; -1 makes the guard skip all checks.
    return size >= 0 && position >= 0 && size >= position ? size - position : -1;
}

void ReadFromStream(png_structp png, png_bytep data, size_t length) {
    auto* input = static_cast<GuardedStream*>(png_get_io_ptr(png));
    size_t done = 0;
    while (done < length) {
        // Stream reads may return fewer bytes than asked, so the loop repeats; each request is
        // capped at INT32_MAX because Read takes an int32_t count.
        const int32_t n = input->stream->Read(data + done, static_cast<int32_t>(std::min<size_t>(length - done, INT32_MAX)));
        // png_error does not return, so libpng never goes on with a partly filled buffer.
        if (n <= 0) png_error(png, "unexpected end of file");
        done += static_cast<size_t>(n);
    }
    // Checked inside the read callback, before libpng gets the bytes back, so a chunk header that
    // declares too much raises an error before libpng acts on its length.
    if (!input->guard.Feed(data, length)) png_error(png, "chunk longer than the file");
}

image::ImageFileInfo InfoFromHeader(png_structp png, png_infop info) {
    const int32_t colorType = png_get_color_type(png, info);
    return image::ImageFileInfo{
        .width = static_cast<int32_t>(png_get_image_width(png, info)),
        .height = static_cast<int32_t>(png_get_image_height(png, info)),
        .interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7,
        .channels = ChannelCount(colorType, png_get_valid(png, info, PNG_INFO_tRNS) != 0),
        .format = image::ImageFileFormat::PNG,
        .orientation = image::ImageOrientation::None,
    };
}

// Everything a progressive read shares with libpng's callbacks.
struct ProgressiveContext {
    const HeaderFunction* onHeader;
    const RowFunction* onRow;
    // stop is set by a callable's false or by the end callback; the feed loop checks it after
    // every block. expectedRows is set from the header and compared with rowsDelivered once the
    // end is reached.
    bool stop = false;
    bool ended = false;           // libpng reached the end of the file's chunks
    int64_t expectedRows = 0;     // over every pass of an interlaced file
    int64_t rowsDelivered = 0;
};

// The rows libpng delivers for the picture: every pass that has pixels adds its rows.
int64_t ExpectedRows(png_structp png, png_infop info) {
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // A non-interlaced picture delivers one row per image row; for interlaced ones, a 1 x 1
    // picture counts 1, from pass 0 alone.
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_ADAM7) return height;
    int64_t rows = 0;
    for (int pass = 0; pass < 7; ++pass) {
        // A pass with no columns delivers no rows even when PNG_PASS_ROWS is nonzero: a picture 1
        // pixel wide and 8 rows high has no pixels in pass 1, which starts at column 4.
        if (PNG_PASS_COLS(width, pass) > 0) rows += PNG_PASS_ROWS(height, pass);
    }
    return rows;
}

[[noreturn]] void ProgressiveErrorHandler(png_structp png, png_const_charp message) {
    log::Error("libpng error: %s", message);
    png_longjmp(png, 1);
}

// 8-bit straight RGBA output whatever the file holds.
void RequestRgba(png_structp png, png_infop info) {
    const int32_t colorType = png_get_color_type(png, info);
    const int32_t bitDepth = png_get_bit_depth(png, info);
    // Palette and low-depth grey are expanded to 8 bits, tRNS becomes a real alpha channel, 16-bit
    // samples drop to 8 bits by keeping their high byte, grey is copied into R, G and B, and an
    // opaque 0xFF alpha is appended when there is none.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // PNG_ALPHA_PNG keeps alpha straight rather than premultiplied.
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
}

void OnProgressiveHeader(png_structp png, png_infop info) {
    auto* context = static_cast<ProgressiveContext*>(png_get_progressive_ptr(png));
    const image::ImageFileInfo header = InfoFromHeader(png, info);
    context->expectedRows = ExpectedRows(png, info);
    RequestRgba(png, info);
    // The transformations reach the rows only once png_read_update_info has run, so it must follow
    // RequestRgba and come before any row.
    png_read_update_info(png, info);
    // The header passed to the callable describes the file as stored (its own channel count), not
    // the RGBA rows that follow.
    if (!(*context->onHeader)(header)) {
        context->stop = true;
        // Pausing makes png_process_data return; stop tells the feed loop not to give libpng more
        // data.
        png_process_data_pause(png, 0);
    }
}

void OnProgressiveRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
    auto* context = static_cast<ProgressiveContext*>(png_get_progressive_ptr(png));
    // Null rows, and rows after a stop, are skipped and not counted.
    if (row == nullptr || context->stop) return;
    ++context->rowsDelivered;
    // No png_process_data_pause here: from inside a row it leaves libpng's buffer count broken
    // (it loops for ever over the rest of the chunk). The chunk is finished with its rows ignored.
    if (!(*context->onRow)(pass, static_cast<int32_t>(rowNumber), row)) context->stop = true;
}

void OnProgressiveEnd(png_structp png, png_infop) {
    auto* context = static_cast<ProgressiveContext*>(png_get_progressive_ptr(png));
    // ended stays false when a callable stopped the read first, so the missing-rows check applies
    // only to files libpng read to their end.
    context->ended = !context->stop;
    context->stop = true;
}

// One call into libpng's progressive reader; false when libpng raised an error.
bool ProcessChunk(png_structp png, png_infop info, uint8_t* bytes, int32_t count) {
    // setjmp sits in this small frame, so the jump back from an error skips nothing with a
    // destructor.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_process_data(png, info, bytes, static_cast<size_t>(count));
    return true;
}

bool ReadInfo(png_structp png, png_infop info, image::ImageFileInfo& out) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        log::Error("PNG::GetImageInfo: longjmp called from within libpng");
        return false;
    }
    png_read_info(png, info);
    out.width = static_cast<int32_t>(png_get_image_width(png, info));
    out.height = static_cast<int32_t>(png_get_image_height(png, info));
    const image::ImageFileInfo header = InfoFromHeader(png, info);
    out.interlaced = header.interlaced;
    out.channels = header.channels;
    out.format = image::ImageFileFormat::PNG;
    return true;
}

struct MemoryInput {
    const uint8_t* bytes;
    size_t size;
    size_t position = 0;
};

void ReadFromMemory(png_structp png, png_bytep data, size_t length) {
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    // position never passes size, so size − position cannot wrap; asking for more than is left
    // raises an error instead of copying.
    if (length > input->size - input->position) png_error(png, "unexpected end of file");
    std::memcpy(data, input->bytes + input->position, length);
    input->position += length;
}

// `rows` belongs to the caller: nothing with a destructor may live in a frame libpng jumps over.
bool ReadRows(png_structp png, png_infop info, const HeaderFunction& onHeader, const RowsFunction& rowAt,
              std::vector<png_bytep>& rows) {
    // The jump target for any libpng error in the calls below; rows holds only pointers and is
    // released by the caller after the jump.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_read_info(png, info);
    const image::ImageFileInfo header = InfoFromHeader(png, info);
    RequestRgba(png, info);
    // With interlace handling on, png_read_image runs every Adam7 pass over the same rows, so each
    // destination row ends up complete.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (!onHeader(header)) return false;
    // All row pointers are gathered before decoding; a null pointer returns false before
    // png_read_image is called.
    rows.resize(static_cast<size_t>(header.height));
    for (int32_t y = 0; y < header.height; ++y) {
        rows[static_cast<size_t>(y)] = rowAt(header, y);
        if (rows[static_cast<size_t>(y)] == nullptr) return false;
    }
    png_read_image(png, rows.data());
    // Reads the chunks after the image data, so an error there also fails the read.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool ReadImage(const uint8_t* bytes, size_t size, const HeaderFunction& onHeader, const RowsFunction& rowAt) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ProgressiveErrorHandler, IgnoreWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // The whole file is checked before libpng reads any of it.
    if (!ChunkGuard(static_cast<int64_t>(size)).Feed(bytes, size)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    MemoryInput input{.bytes = bytes, .size = size};
    png_set_read_fn(png, &input, ReadFromMemory);
    std::vector<png_bytep> rows;
    const bool ok = ReadRows(png, info, onHeader, rowAt, rows);
    // Runs after ReadRows whether it succeeded or jumped out, so libpng's structs are freed on
    // both paths; rows is freed afterwards with this frame.
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

bool Is16Bit(const uint8_t* bytes, size_t size) {
    // Signature (8), IHDR length and type (8), width, height (8), then the depth at 24.
    return size > 24 && std::memcmp(bytes + 12, "IHDR", 4) == 0 && bytes[24] == 16;
}

int32_t ChannelCount(int32_t colorType, bool hasTRNS) {
    const int32_t alpha = ((colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTRNS) ? 1 : 0;
    // Palette (type 3) has the colour bit but not the alpha bit, so it counts 3, or 4 with tRNS;
    // grey with tRNS counts 2.
    return alpha + ((colorType & PNG_COLOR_MASK_COLOR) != 0 ? 3 : 1);
}

bool GetImageInfo(Stream& stream, image::ImageFileInfo& info) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, InfoErrorHandler, IgnoreWarning);
    if (png == nullptr) {
        log::Error("PNG::GetImageInfo: couldn't allocate PNG read struct");
        return false;
    }
    png_infop pngInfo = png_create_info_struct(png);
    if (pngInfo == nullptr) {
        log::Error("PNG::GetImageInfo: couldn't allocate PNG info struct");
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // The guard's total is what remains from the stream's current position, which must be at the
    // signature for its offsets to line up with the chunks.
    GuardedStream input{.stream = &stream, .guard = ChunkGuard(Remaining(stream))};
    png_set_read_fn(png, &input, ReadFromStream);
    const bool ok = ReadInfo(png, pngInfo, info);
    png_destroy_read_struct(&png, &pngInfo, nullptr);
    return ok;
}

bool ReadProgressive(Stream& stream, const HeaderFunction& onHeader, const RowFunction& onRow) {
    uint8_t buffer[kChunkSize];
    // Remaining is taken before the first read, so the guard's total starts at the signature, the
    // first byte it is fed.
    ChunkGuard guard(Remaining(stream));
    int32_t count = stream.Read(buffer, kChunkSize);
    // A file shorter than 8 bytes, or one with a wrong signature, fails before libpng is set up.
    if (count < 8 || png_sig_cmp(buffer, 0, 8) != 0) {
        log::Error("Not a PNG file: incorrect signature.");
        return false;
    }
    ProgressiveContext context{.onHeader = &onHeader, .onRow = &onRow};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, ProgressiveErrorHandler, IgnoreWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // The header, row and end callbacks share context; libpng calls them from inside
    // png_process_data.
    png_set_progressive_read_fn(png, &context, OnProgressiveHeader, OnProgressiveRow, OnProgressiveEnd);
    bool result = false;
    while (true) {
        // Each block goes to the guard before libpng; a guard refusal or a libpng error leaves
        // result false. A count of 0 skips the feeding and falls through to the checks below.
        if (count > 0 && (!guard.Feed(buffer, static_cast<size_t>(count)) || !ProcessChunk(png, info, buffer, count))) break;
        if (context.stop) {
            // libpng only warns when the compressed data ends before the last row and goes on
            // to the end chunk: a picture with rows missing is a damaged file.
            result = !context.ended || context.rowsDelivered >= context.expectedRows;
            if (!result) {
                log::Error("PNG::ReadProgressive: the image data ends after %d of %d rows", context.rowsDelivered,
                           context.expectedRows);
            }
            break;
        }
        // A negative count is a read error of the stream.
        if (count < 0) {
            log::Error("Error while reading PNG image file");
            break;
        }
        // A short block means the stream is used up while libpng has neither stopped nor reached
        // the end chunk, so the file is truncated.
        if (count < kChunkSize) {
            log::Error("End of file reached (unexpectedly) while reading PNG image file");
            break;
        }
        count = stream.Read(buffer, kChunkSize);
    }
    // Reached on every path after the structs were created, so they are freed whether the read
    // succeeded or not.
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

}  // namespace talvo::PNG
