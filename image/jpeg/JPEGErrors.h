#pragma once
// libjpeg's standard error manager with three handlers replaced: every message is logged at WARN
// as "JPEG: %s", an error jumps back to the caller's jump buffer instead of exiting, and the
// warning a source gives when the file ends before its data (libjpeg then makes up the rest of
// the picture as grey) is remembered, so that a reader can treat it as the failure it is.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace talvo::JPEG {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool endedEarly = false;  // the source ran out before the image data did
    void (*standardEmit)(j_common_ptr, int) = nullptr;
};

// Installs the manager into a libjpeg object's err field and returns it.
jpeg_error_mgr* InitErrorManager(ErrorManager& manager);

// libjpeg gets this much memory for its own buffers (a progressive file's coefficients); more
// fails the decode instead of growing without bound.
inline constexpr long kMaxLibjpegMemory = 1L << 30;

}  // namespace talvo::JPEG
