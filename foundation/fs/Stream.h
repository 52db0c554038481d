#pragma once
// The engine's byte stream: a readable and writable sequence of bytes with a position, plus typed
// readers and writers of fixed-width numbers in either byte order, booleans and length-prefixed
// strings. The unsuffixed number operations are little-endian.
//
// Byte counts of single reads and writes are 32-bit (0 at the end of data, negative on error);
// sizes, positions and seek offsets are 64-bit. An origin outside SeekOrigin counts like Current.

#include <cstdint>
#include <string>

#include "foundation/fs/SeekOrigin.h"

namespace talvo {

class Stream {
public:
    virtual ~Stream() = default;

    // Bytes read, 0 at the end.
    virtual int32_t Read(void* destination, int32_t count) = 0;
    // Bytes written, -1 when the stream refuses writes.
    virtual int32_t Write(const void* source, int32_t count) = 0;
    // The largest size the stream can reach, -1 when unbounded.
    virtual int64_t GetMaxSize() = 0;
    virtual int64_t GetSize() = 0;
    virtual int64_t GetPosition() = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    // Copies up to `count` bytes from the source's position; returns the bytes copied.
    virtual int64_t WriteStream(Stream& source, int32_t count);

    int64_t Rewind() { return Seek(0, SeekOrigin::Begin); }

    // Typed readers return what Read returned; the value is only stored when that is its width.
    int32_t ReadU8(uint8_t& value);
    int32_t ReadI8(int8_t& value);
    int32_t ReadBool(bool& value);
    int32_t ReadU16LE(uint16_t& value);
    int32_t ReadI16LE(int16_t& value);
    int32_t ReadU32LE(uint32_t& value);
    int32_t ReadI32LE(int32_t& value);
    int32_t ReadU64LE(uint64_t& value);
    int32_t ReadI64LE(int64_t& value);
    int32_t ReadF32LE(float& value);
    int32_t ReadF64LE(double& value);
    int32_t ReadU16BE(uint16_t& value);
    int32_t ReadI16BE(int16_t& value);
    int32_t ReadU32BE(uint32_t& value);
    int32_t ReadI32BE(int32_t& value);
    int32_t ReadU64BE(uint64_t& value);
    int32_t ReadI64BE(int64_t& value);
    int32_t ReadF32BE(float& value);
    int32_t ReadF64BE(double& value);
    int32_t ReadInt32(int32_t& value) { return ReadI32LE(value); }
    int32_t ReadUInt32(uint32_t& value) { return ReadU32LE(value); }
    int32_t ReadFloat(float& value) { return ReadF32LE(value); }
    int32_t ReadDouble(double& value) { return ReadF64LE(value); }
    // A little-endian int32 byte count, then the bytes. A negative count leaves the string as it
    // was and returns 4. A count larger than the stream can still deliver fails with -1 without
    // allocating it, and also leaves the string as it was.
    int32_t ReadString(std::string& value);

    // Typed writers return the count of one Write.
    int32_t WriteU8(uint8_t value);
    int32_t WriteI8(int8_t value);
    int32_t WriteBool(bool value) { return WriteU8(value ? 1 : 0); }
    int32_t WriteU16LE(uint16_t value);
    int32_t WriteI16LE(int16_t value);
    int32_t WriteU32LE(uint32_t value);
    int32_t WriteI32LE(int32_t value);
    int32_t WriteU64LE(uint64_t value);
    int32_t WriteI64LE(int64_t value);
    int32_t WriteF32LE(float value);
    int32_t WriteF64LE(double value);
    int32_t WriteU16BE(uint16_t value);
    int32_t WriteI16BE(int16_t value);
    int32_t WriteU32BE(uint32_t value);
    int32_t WriteI32BE(int32_t value);
    int32_t WriteU64BE(uint64_t value);
    int32_t WriteI64BE(int64_t value);
    int32_t WriteF32BE(float value);
    int32_t WriteF64BE(double value);
    int32_t WriteInt32(int32_t value) { return WriteI32LE(value); }
    int32_t WriteUInt32(uint32_t value) { return WriteU32LE(value); }
    int32_t WriteFloat(float value) { return WriteF32LE(value); }
    int32_t WriteDouble(double value) { return WriteF64LE(value); }
    // The length as WriteInt32, then the bytes without a terminator; returns the sum of both counts.
    int32_t WriteString(const std::string& value);
    int32_t WriteCString(const char* value);  // null writes an empty string

private:
    int32_t WriteLengthPrefixed(const char* bytes, std::size_t length);
};

}  // namespace talvo
