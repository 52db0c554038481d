/*
 * Gives decoders their input as raw bytes: the unread tail of a memory stream, or a whole file
 * read into one buffer.
 */
#include "image/codecs/LoaderInput.h"

#include <climits>

#include "foundation/fs/File.h"
#include "foundation/fs/MemoryStream.h"

namespace talvo::image {

ByteSpan RemainingBytes(const MemoryStream& stream) {
    MemoryStream& view = const_cast<MemoryStream&>(stream);
    const int64_t position = view.GetPosition();
    const int64_t size = view.GetSize();
    if (stream.GetData() == nullptr || position >= size) return {};
    return {.data = stream.GetData() + position, .size = static_cast<int32_t>(size - position)};
}

FileBytes ReadWholeFile(File& file) {
    FileBytes result;
    const int64_t size = file.GetSize();
    if (size <= 0 || size > INT32_MAX) return result;
    result.data = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
    file.Seek(0, SeekOrigin::Begin);
    int32_t done = 0;
    // Read may return fewer bytes than asked, so it loops; a zero or negative return ends the
    // loop, and size then reports only the bytes that arrived.
    while (done < size) {
        const int32_t n = file.Read(result.data.get() + done, static_cast<int32_t>(size - done));
        if (n <= 0) break;
        done += n;
    }
    result.size = done;
    return result;
}

}  // namespace talvo::image
