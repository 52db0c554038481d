#pragma once
// libjpeg's standard error manager with two handlers replaced: every message is logged at WARN
// as "JPEG: %s", and an error jumps back to the caller's jump buffer instead of exiting.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace talvo::JPEG {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Installs the manager into a libjpeg object's err field and returns it.
jpeg_error_mgr* InitErrorManager(ErrorManager& manager);

// libjpeg gets this much memory for its own buffers (a progressive file's coefficients); more
// fails the decode instead of growing without bound.
inline constexpr long kMaxLibjpegMemory = 1L << 30;

}  // namespace talvo::JPEG
