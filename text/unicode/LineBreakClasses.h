#pragma once
// The line-break class ranges, generated at build time from the Unicode Character Database
// (unicode/generate_line_break_classes.py). Range k covers the code points after the last one of
// range k - 1 up to kLineBreakRangeLast[k]; range 0 starts at U+0000, the last ends at U+10FFFD.

#include <cstdint>

namespace talvo::text::detail {

extern const char kLineBreakUnicodeVersion[];
extern const uint32_t kLineBreakRangeCount;
extern const int32_t kLineBreakRangeClass[];
extern const char32_t kLineBreakRangeLast[];

}  // namespace talvo::text::detail
