#pragma once
// Uploads a frame's streamed bytes (vertices, indices, draw records) into fresh storage of the
// buffer bound to `target`: the path where the stream ring (StreamRing.h) is not offered or has
// no room. When the driver queues commands for its own thread, the bytes go in
// pieces small enough for it to copy each into its queue: one call with the whole block would
// make it stop, run everything queued so far on the calling thread, and only then take them.

#include <cstddef>

#include "platform/GL.h"

namespace talvo::render {

inline constexpr size_t kStreamUploadPieceBytes = 4096;

void UploadStream(GLenum target, const void* bytes, size_t length);

}  // namespace talvo::render
