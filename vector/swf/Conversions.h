#pragma once
// SWF values as the renderer's floats: matrices with pixel translations, and twips rounding.

#include <array>
#include <cmath>

#include <glm/mat3x3.hpp>

#include "vector/swf/Records.h"

namespace talvo::xvg {

// Column by column: x_scale, rotate_skew0, 0, rotate_skew1, y_scale, 0, tx / units, ty / units, 1.
inline glm::mat3 Matrix3FromSWFMatrix(const swf::MATRIX& m, float unitsPerPixel) {
    glm::mat3 out(1.0f);
    out[0][0] = m.x_scale.ToFloat();
    out[0][1] = m.rotate_skew0.ToFloat();
    out[1][0] = m.rotate_skew1.ToFloat();
    out[1][1] = m.y_scale.ToFloat();
    out[2][0] = static_cast<float>(m.translate_x.GetRaw()) / unitsPerPixel;
    out[2][1] = static_cast<float>(m.translate_y.GetRaw()) / unitsPerPixel;
    return out;
}

// A matrix record's nine values with its translation turned from pixels back to twips.
struct SWFMatrixRecord {
    std::array<float, 9> values{1, 0, 0, 0, 1, 0, 0, 0, 1};
    void Set(const std::array<float, 9>& v) {
        values = v;
        values[6] *= 20.0f;
        values[7] *= 20.0f;
    }
};

inline float SnapToTwips(float x) { return std::trunc(x * 20.0f) / 20.0f; }
inline float RoundToTwips(float x) { return std::round(x * 20.0f) / 20.0f; }
inline float TwipsToPixels(float x) { return x / 20.0f; }

}  // namespace talvo::xvg
