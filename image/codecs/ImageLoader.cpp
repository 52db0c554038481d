/*
 * Reads a format's signature bytes from an open file, rewinds it, and hands them to the format's
 * in-memory signature test.
 */
#include "image/codecs/ImageLoader.h"

#include <vector>

#include "foundation/fs/File.h"

namespace talvo::image {

bool ImageLoader::CheckSignature(File& file) const {
    std::vector<uint8_t> head(static_cast<size_t>(SignatureSize()));
    const int32_t count = file.Read(head.data(), SignatureSize());
    file.Seek(0, SeekOrigin::Begin);
    return count == SignatureSize() && MatchesSignature(head.data(), count);
}

}  // namespace talvo::image
