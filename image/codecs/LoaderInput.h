#pragma once
// What the decoders share about their input: the unread bytes of a memory stream, and a whole
// file read into memory.

#include <cstdint>
#include <memory>

namespace talvo {
class File;
class MemoryStream;
}  // namespace talvo

namespace talvo::image {

struct ByteSpan {
    const uint8_t* data = nullptr;
    int32_t size = 0;
};

// The stream's bytes from its position to its end.
ByteSpan RemainingBytes(const MemoryStream& stream);

struct FileBytes {
    std::unique_ptr<uint8_t[]> data;
    int32_t size = 0;  // bytes actually read
};
// Reads the whole file from its start; empty (size 0) when the file is empty, unreadable or
// larger than 2 GiB.
FileBytes ReadWholeFile(File& file);

// Reads the whole file and decodes its bytes with `decode(bytes, size)`; false for an empty or
// unreadable file without calling it.
template <class Decode>
bool DecodeWholeFile(File& file, Decode decode) {
    const FileBytes bytes = ReadWholeFile(file);
    return bytes.size > 0 && decode(bytes.data.get(), bytes.size);
}

}  // namespace talvo::image
