#pragma once
// A range of characters (code points) of a text.

#include <cstdint>

namespace talvo::text {

struct TextRange {
    uint32_t start = 0;
    uint32_t length = 0;

    bool operator==(const TextRange&) const = default;
};

}  // namespace talvo::text
