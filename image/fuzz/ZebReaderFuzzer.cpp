// libFuzzer target: the ZEB level reader on arbitrary bytes: the full parse, the header-only parse,
// the serial info form and every image record the directory lists.

#include <cstddef>
#include <cstdint>

#include "foundation/fs/MemoryStream.h"
#include "foundation/log/Log.h"
#include "image/zeb/ZebFormat.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace talvo;
    if (size > (1u << 20)) return 0;
    const int32_t length = static_cast<int32_t>(size);
    for (bool headerOnly : {false, true}) {
        MemoryStream stream(data, length);
        (void)image::ParseZebStream(stream, headerOnly);
    }
    {
        MemoryStream stream(data, length);
        (void)image::ReadZebInfo(stream);
    }
    for (int32_t index = 0; index < 8; ++index) {
        MemoryStream stream(data, length);
        std::optional<image::ZebImageRecord> record = image::ReadZebImageByIndexFromStream(stream, index);
        if (record && record->data.size() >= record->ExpectedDataSize() && record->width > 0 && record->height > 0) {
            (void)record->IndexAt(record->width - 1, record->height - 1);
        }
    }
    return 0;
}
