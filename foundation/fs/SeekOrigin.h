#pragma once
// Where a seek offset counts from. The numbers are those of the C library's SEEK_SET, SEEK_CUR and
// SEEK_END, which the standard-library file kind hands on unchanged.

#include <cstdint>

namespace talvo {

enum class SeekOrigin : int32_t {
    Begin = 0,
    Current = 1,
    End = 2,
};

}  // namespace talvo
