#pragma once
// Turns a glyph outline (glyph space, y down) into a FreeType outline in 26.6 fixed point at a
// scale, for rasterising glyph-map glyphs. Holds at most 32,767 points and contours, the limits
// of FreeType's 16-bit counts.

#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "text/fonts/FontManager.h"
#include "text/fonts/GlyphOutline.h"

namespace talvo::text {

// The finished outline: the header points into the arrays, so the holder is not copied.
struct FTOutlineHolder {
    FT_Outline outline{};
    FT_BBox box{};  // integer box of every point, control points included (26.6)
    std::vector<FT_Vector> points;
    std::vector<short> contours;
    std::vector<char> tags;

    FTOutlineHolder() = default;
    FTOutlineHolder(const FTOutlineHolder&) = delete;
    FTOutlineHolder& operator=(const FTOutlineHolder&) = delete;
};

class FTOutlineBuilder final : public IGlyphOutlineVisitor {
public:
    static constexpr std::size_t kMaxCount = 32767;

    FTOutlineBuilder(double scale, FTOutlineHolder& target, FloatRect& targetBounds)
        : scale_(scale), target_(target), targetBounds_(targetBounds) {}
    // Fills the target holder and rectangle.
    ~FTOutlineBuilder();
    FTOutlineBuilder(const FTOutlineBuilder&) = delete;
    FTOutlineBuilder& operator=(const FTOutlineBuilder&) = delete;

    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void QuadTo(double cx, double cy, double x, double y) override;
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;

private:
    static constexpr double kHuge = 1.7976931348623157e308;  // DBL_MAX

    void AddPoint(double x, double y, char tag);

    double scale_;
    double minX_ = kHuge;
    double minY_ = kHuge;
    double maxX_ = -kHuge;
    double maxY_ = -kHuge;
    std::vector<FT_Vector> points_;
    std::vector<short> contours_;
    std::vector<char> tags_;
    FTOutlineHolder& target_;
    FloatRect& targetBounds_;
};

}  // namespace talvo::text
