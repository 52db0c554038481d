#pragma once
// The binary form of a Path: the root as a little-endian int32, then the path string as a stream
// string (int32 byte count and the bytes).

#include <cstdint>

#include "foundation/fs/Stream.h"
#include "foundation/path/Path.h"

namespace talvo {

// Returns the bytes written (8 + the string's length on success).
int32_t WritePath(Stream& stream, const Path& path);
// Reads a path written by WritePath and normalises its string again. On a short or corrupt record
// the path is left as it was and false is returned.
[[nodiscard]] bool ReadPath(Stream& stream, Path& path);

}  // namespace talvo
