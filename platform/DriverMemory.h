#pragma once

namespace talvo::platform {

// Keeps memory that a frame frees at the top of a malloc arena for the next frame. The OpenGL
// driver (on a software rasteriser, its binning and its driver thread) allocates a frame's worth of
// memory and frees it when the frame is drawn; glibc returns free memory above its trim threshold
// (128 KiB until the first large block is freed) to the kernel, and the next frame faults it back
// in page by page. Call before OpenGL is loaded; applies to every thread's arena.
void KeepFrameMemoryMapped();

}  // namespace talvo::platform
