#pragma once
// A libjpeg data source over an open File, read through a buffer of at most the requested size.
// An empty file raises libjpeg's input-empty error; a file that ends early gets libjpeg's
// end-of-file warning and a fake end-of-image marker, so decoding ends instead of failing.

#include <cstdint>
#include <memory>

#include <cstdio>
#include <jpeglib.h>

namespace talvo {
class File;
}

namespace talvo::JPEG {

struct FileSource {
    jpeg_source_mgr pub;  // first, so libjpeg's pointer is ours
    File* file = nullptr;
    int32_t requestedSize = 0;
    int32_t bufferSize = 0;
    std::unique_ptr<uint8_t[]> buffer;

    FileSource(File& source, int32_t requested);
    // Makes this the decompressor's source.
    void Attach(j_decompress_ptr cinfo);
};

}  // namespace talvo::JPEG
