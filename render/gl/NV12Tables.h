#pragma once
// Y'CbCr to RGB constants of the NV12 conversion, laid out as the shader's std140 block:
// offset (Y, Cb, Cr, 0), then the coefficient rows for R, G and B, each applied to
// (Y' - offset Y, Cb - 0.5, Cr - 0.5) and padded with 0.

#include <array>

namespace talvo::render {

using NV12Table = std::array<float, 16>;

inline constexpr NV12Table kNV12LimitedBT601 = {
    0.0625f, 0.5f, 0.5f, 0.0f,
    1.1643f, 0.0f, 1.5958f, 0.0f,
    1.1643f, -0.39173f, -0.8129f, 0.0f,
    1.1643f, 2.017f, 0.0f, 0.0f,
};
inline constexpr NV12Table kNV12FullBT601 = {
    0.0f, 0.5f, 0.5f, 0.0f,
    1.0f, 0.0f, 1.402f, 0.0f,
    1.0f, -0.34414f, -0.71414f, 0.0f,
    1.0f, 1.772f, 0.0f, 0.0f,
};
inline constexpr NV12Table kNV12LimitedBT709 = {
    0.0625f, 0.5f, 0.5f, 0.0f,
    1.1643f, 0.0f, 1.793f, 0.0f,
    1.1643f, -0.213f, -0.533f, 0.0f,
    1.1643f, 2.112f, 0.0f, 0.0f,
};
inline constexpr NV12Table kNV12FullBT709 = {
    0.0f, 0.5f, 0.5f, 0.0f,
    1.0f, 0.0f, 1.5748f, 0.0f,
    1.0f, -0.18732f, -0.46812f, 0.0f,
    1.0f, 1.8556f, 0.0f, 0.0f,
};

inline const NV12Table& SelectNV12Table(bool fullRange, bool bt709) {
    if (bt709) {
        return fullRange ? kNV12FullBT709 : kNV12LimitedBT709;
    }
    return fullRange ? kNV12FullBT601 : kNV12LimitedBT601;
}

}  // namespace talvo::render
