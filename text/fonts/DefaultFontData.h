#pragma once
// The font compiled into the program (Arimo Regular), embedded at build time from the installed
// font file and aligned for FreeType, which reads the face straight from it.

#include <cstddef>
#include <cstdint>

namespace talvo::text {

extern const uint8_t kDefaultFontData[];
extern const std::size_t kDefaultFontSize;

}  // namespace talvo::text
