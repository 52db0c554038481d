#pragma once
// The bytes of a picture encoded in memory (PNG or JPEG), with a failure flag.

#include <cstdint>
#include <vector>

namespace talvo::image {

struct EncodedImage {
    bool failed = true;
    std::vector<uint8_t> bytes;
};

}  // namespace talvo::image
