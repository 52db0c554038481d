// libFuzzer target: the PNG decoder's header, whole-picture and row-stream roads on arbitrary bytes.

#include "image/fuzz/FuzzDecoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return talvo::image::fuzz::DecodeOneInput(talvo::image::ImageFileFormat::PNG, data, size);
}
