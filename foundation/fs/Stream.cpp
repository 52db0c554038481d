/*
 * Builds the Stream helpers on the virtual Read, Write, GetSize, GetPosition and Seek. Each typed
 * number goes through ReadValue or WriteValue, which move the raw bytes as an unsigned integer of
 * the same width and let gByteOrder order them, so floats travel as bit patterns. Strings are an
 * int32 length and then the bytes, and WriteStream copies between streams through a bounded
 * buffer.
 */
#include "foundation/fs/Stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/base/ByteOrder.h"
#include "foundation/log/Log.h"

namespace talvo {
namespace {

// Maps a byte width to the unsigned integer of that width. A type of any other width has no
// specialisation and fails to compile.
template <std::size_t N> struct Bits;
template <> struct Bits<2> { using type = uint16_t; };
template <> struct Bits<4> { using type = uint32_t; };
template <> struct Bits<8> { using type = uint64_t; };

enum class Order { Little, Big };

template <class U>
U Convert(Order order, U raw) {
    // Picks the gByteOrder function for U's width and the requested order. The same call serves
    // both reading and writing.
    const ByteOrderFunctions& f = gByteOrder;
    if constexpr (sizeof(U) == 2) return order == Order::Little ? f.littleEndian16(raw) : f.bigEndian16(raw);
    if constexpr (sizeof(U) == 4) return order == Order::Little ? f.littleEndian32(raw) : f.bigEndian32(raw);
    if constexpr (sizeof(U) == 8) return order == Order::Little ? f.littleEndian64(raw) : f.bigEndian64(raw);
}

template <class T>
int32_t ReadValue(Stream& stream, T& value, Order order) {
    using U = typename Bits<sizeof(T)>::type;
    unsigned char bytes[sizeof(T)] = {};
    const int32_t n = stream.Read(bytes, sizeof(T));
    if (n == static_cast<int32_t>(sizeof(T))) {
        U raw;
        // The bytes reach U through memcpy rather than a cast, so the buffer needs no alignment.
        // bit_cast then turns the ordered integer into T, for example a float's four bytes.
        std::memcpy(&raw, bytes, sizeof raw);
        value = std::bit_cast<T>(Convert(order, raw));
    }
    return n;
}

template <class T>
int32_t WriteValue(Stream& stream, T value, Order order) {
    using U = typename Bits<sizeof(T)>::type;
    // The value's bit pattern is ordered first and written in one call, so a partial write returns
    // fewer than sizeof raw.
    const U raw = Convert(order, std::bit_cast<U>(value));
    return stream.Write(&raw, sizeof raw);
}

constexpr int32_t kTransferBufferSize = 32768;
// Strings longer than this are read piecewise from streams that do not know their size, so a
// corrupt length costs at most the data really there plus one piece.
constexpr int32_t kStringPiece = 65536;

// This clamps rather than truncates: a 64-bit difference above INT32_MAX becomes INT32_MAX, and a
// negative one stays negative.
int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t Stream::ReadU8(uint8_t& value) {
    uint8_t byte = 0;
    const int32_t n = Read(&byte, 1);
    if (n == 1) value = byte;
    return n;
}

int32_t Stream::ReadI8(int8_t& value) {
    uint8_t byte = 0;
    const int32_t n = ReadU8(byte);
    if (n == 1) value = static_cast<int8_t>(byte);
    return n;
}

int32_t Stream::ReadBool(bool& value) {
    uint8_t byte = 0;
    const int32_t n = ReadU8(byte);
    if (n == 1) value = byte != 0;
    return n;
}

int32_t Stream::ReadU16LE(uint16_t& v) { return ReadValue(*this, v, Order::Little); }
int32_t Stream::ReadI16LE(int16_t& v) { return ReadValue(*this, v, Order::Little); }
int32_t Stream::ReadU32LE(uint32_t& v) { return ReadValue(*this, v, Order::Little); }
int32_t Stream::ReadI32LE(int32_t& v) { return ReadValue(*this, v, Order::Little); }
int32_t Stream::ReadU64LE(uint64_t& v) { return ReadValue(*this, v, Order::Little); }
int32_t Stream::ReadI64LE(int64_t& v) { return ReadValue(*this, v, Order::Little); }
int32_t Stream::ReadF32LE(float& v) { return ReadValue(*this, v, Order::Little); }
int32_t Stream::ReadF64LE(double& v) { return ReadValue(*this, v, Order::Little); }
int32_t Stream::ReadU16BE(uint16_t& v) { return ReadValue(*this, v, Order::Big); }
int32_t Stream::ReadI16BE(int16_t& v) { return ReadValue(*this, v, Order::Big); }
int32_t Stream::ReadU32BE(uint32_t& v) { return ReadValue(*this, v, Order::Big); }
int32_t Stream::ReadI32BE(int32_t& v) { return ReadValue(*this, v, Order::Big); }
int32_t Stream::ReadU64BE(uint64_t& v) { return ReadValue(*this, v, Order::Big); }
int32_t Stream::ReadI64BE(int64_t& v) { return ReadValue(*this, v, Order::Big); }
int32_t Stream::ReadF32BE(float& v) { return ReadValue(*this, v, Order::Big); }
int32_t Stream::ReadF64BE(double& v) { return ReadValue(*this, v, Order::Big); }

int32_t Stream::WriteU8(uint8_t v) { return Write(&v, 1); }
int32_t Stream::WriteI8(int8_t v) { return Write(&v, 1); }
int32_t Stream::WriteU16LE(uint16_t v) { return WriteValue(*this, v, Order::Little); }
int32_t Stream::WriteI16LE(int16_t v) { return WriteValue(*this, v, Order::Little); }
int32_t Stream::WriteU32LE(uint32_t v) { return WriteValue(*this, v, Order::Little); }
int32_t Stream::WriteI32LE(int32_t v) { return WriteValue(*this, v, Order::Little); }
int32_t Stream::WriteU64LE(uint64_t v) { return WriteValue(*this, v, Order::Little); }
int32_t Stream::WriteI64LE(int64_t v) { return WriteValue(*this, v, Order::Little); }
int32_t Stream::WriteF32LE(float v) { return WriteValue(*this, v, Order::Little); }
int32_t Stream::WriteF64LE(double v) { return WriteValue(*this, v, Order::Little); }
int32_t Stream::WriteU16BE(uint16_t v) { return WriteValue(*this, v, Order::Big); }
int32_t Stream::WriteI16BE(int16_t v) { return WriteValue(*this, v, Order::Big); }
int32_t Stream::WriteU32BE(uint32_t v) { return WriteValue(*this, v, Order::Big); }
int32_t Stream::WriteI32BE(int32_t v) { return WriteValue(*this, v, Order::Big); }
int32_t Stream::WriteU64BE(uint64_t v) { return WriteValue(*this, v, Order::Big); }
int32_t Stream::WriteI64BE(int64_t v) { return WriteValue(*this, v, Order::Big); }
int32_t Stream::WriteF32BE(float v) { return WriteValue(*this, v, Order::Big); }
int32_t Stream::WriteF64BE(double v) { return WriteValue(*this, v, Order::Big); }

int32_t Stream::ReadString(std::string& value) {
    int32_t length = -1;
    const int32_t got = ReadInt32(length);
    // A short length read returns what ReadInt32 returned (0 to 3, or negative), and value is
    // untouched.
    if (got != 4 || length < 0) return got;

    // The stored length comes from outside: never trust it with an allocation the data cannot fill.
    const int64_t size = GetSize();
    // GetPosition is only asked when the size is known. A size of -1 sends the read down the
    // piecewise path below.
    const int64_t position = size >= 0 ? GetPosition() : -1;
    if (position >= 0) {
        // Example: a size of 100 at position 4 leaves 96, so a stored length of 10 is read in one
        // call and returns 4 + 10 = 14.
        const int64_t left = std::max<int64_t>(0, size - position);
        if (length > left) {
            log::Error("Stream::ReadString: stored length %s exceeds the %s bytes left", length, left);
            return -1;
        }
        value.resize(static_cast<std::size_t>(length), ' ');
        const int32_t n = Read(value.data(), length);
        // A negative Read result is passed on as it is. A short nonnegative one is still added to
        // the 4.
        return n < 0 ? n : got + n;
    }

    std::string text;
    // When the size is unknown, the string grows by at most kStringPiece per step and fails on the
    // first short piece. For example, a length of 150000 reads 65536, 65536 and 18928 bytes.
    while (static_cast<int32_t>(text.size()) < length) {
        const int32_t piece = std::min(kStringPiece, length - static_cast<int32_t>(text.size()));
        const std::size_t at = text.size();
        text.resize(at + static_cast<std::size_t>(piece));
        const int32_t n = Read(text.data() + at, piece);
        if (n != piece) {
            log::Error("Stream::ReadString: the stream ended after %s of %s bytes", at + std::max(n, 0), length);
            return -1;
        }
    }
    // value is replaced only once every piece has arrived, so a failure here leaves the caller's
    // string unchanged.
    value = std::move(text);
    return got + length;
}

int32_t Stream::WriteLengthPrefixed(const char* bytes, std::size_t length) {
    // The length must fit the int32 prefix. This is checked before anything is written, so an
    // oversize string writes nothing.
    if (length > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        log::Error("Stream::WriteString: %s bytes do not fit a stream string", length);
        return -1;
    }
    const int32_t n = static_cast<int32_t>(length);
    return WriteInt32(n) + Write(bytes, n);
}

int32_t Stream::WriteString(const std::string& value) {
    return WriteLengthPrefixed(value.data(), value.size());
}

int32_t Stream::WriteCString(const char* value) {
    return value != nullptr ? WriteLengthPrefixed(value, std::strlen(value)) : WriteLengthPrefixed("", 0);
}

int64_t Stream::WriteStream(Stream& source, int32_t count) {
    // Copying a stream into itself moves no bytes. It only advances the position by count and
    // returns how far the position actually moved.
    if (&source == this) {
        const int64_t before = GetPosition();
        return Seek(count, SeekOrigin::Current) - before;
    }
    // The copy is limited to what the source has left after its position. A source whose size
    // minus position is not positive, such as one reporting size -1, copies nothing.
    int32_t remaining = std::min(count, ClampToInt32(source.GetSize() - source.GetPosition()));
    if (remaining < 1) return 0;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(remaining, kTransferBufferSize)));
    int64_t total = 0;
    while (remaining > 0) {
        const int32_t got = source.Read(buffer.data(), std::min(remaining, static_cast<int32_t>(buffer.size())));
        if (got < 1) break;
        const int32_t put = Write(buffer.data(), got);
        if (put < 0) break;
        total += put;
        // After a partial write the source is moved back by the unwritten bytes, so its position
        // matches what was copied. For example, 32768 read and 30000 written seeks it back 2768.
        if (put < got) {
            source.Seek(put - got, SeekOrigin::Current);  // leave the unwritten bytes to be read again
            break;
        }
        remaining -= got;
    }
    return total;
}

}  // namespace talvo
