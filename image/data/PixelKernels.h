#pragma once
// The row kernels under PixelOps: premultiplying RGBA rows and halving pairs of rows with the 2x2
// truncating box filter. Each has a plain form and, on x86-64, an SSE2 form (which every x86-64
// processor has) that gives the same bytes; the dispatching ones pick the fastest the build has.
// The plain forms stay callable so that tests can hold the vector forms to them.

#include <cstdint>

namespace talvo::image::kernels {

// out = floor(colour * alpha / 255) per colour byte, alpha kept; `in` may equal `out`.
void PremultiplyRow(const uint8_t* in, uint8_t* out, int32_t width);
void PremultiplyRowPlain(const uint8_t* in, uint8_t* out, int32_t width);

// One output row of `outWidth` pixels from source rows `top` and `bottom`: each output pixel
// averages (truncating) source pixels 2x and 2x + 1 of both rows, the second column being the
// last one of `sourceAllocWidth` when 2x + 1 is past it.
void HalveRow(const uint32_t* top, const uint32_t* bottom, uint32_t* out, int32_t outWidth, int32_t sourceAllocWidth);
void HalveRowPlain(const uint32_t* top, const uint32_t* bottom, uint32_t* out, int32_t outWidth,
                   int32_t sourceAllocWidth);

// True when the vector forms above are built in (and so tested against the plain ones).
bool HasVectorKernels();

}  // namespace talvo::image::kernels
