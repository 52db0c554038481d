#pragma once
// Glyph outlines: a visitor that receives contours as moves, lines and Bézier curves, and an
// outline that records them with their exact bounding box and plays them back. Outlines that reach
// the font manager live in a glyph space of 24 units to the em, origin on the baseline, y down.

#include <cstdint>
#include <vector>

namespace talvo {

class IGlyphOutlineVisitor {
public:
    virtual void MoveTo(double x, double y) = 0;  // starts a contour
    virtual void LineTo(double x, double y) = 0;
    virtual void QuadTo(double cx, double cy, double x, double y) = 0;
    virtual void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;

protected:
    ~IGlyphOutlineVisitor() = default;
};

struct OutlinePoint {
    double x = 0.0;
    double y = 0.0;
};

// Minimum above maximum while empty.
struct OutlineBounds {
    double minX;
    double minY;
    double maxX;
    double maxY;

    bool IsEmpty() const { return minX > maxX || minY > maxY; }
};

enum class OutlineCommand : uint32_t { Move = 0, Line = 1, Quad = 2, Cubic = 3 };

class GlyphOutline : public IGlyphOutlineVisitor {
public:
    GlyphOutline();
    virtual ~GlyphOutline() = default;
    GlyphOutline(const GlyphOutline&) = default;
    GlyphOutline& operator=(const GlyphOutline&) = default;
    GlyphOutline(GlyphOutline&&) noexcept = default;
    GlyphOutline& operator=(GlyphOutline&&) noexcept = default;

    // Every outline starts with MoveTo; a curve needs a point before it.
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void QuadTo(double cx, double cy, double x, double y) override;
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;

    // Plays the outline into `visitor` (nothing when it is this outline). Unknown command values
    // are skipped without consuming points.
    void Replay(IGlyphOutlineVisitor& visitor) const;
    const OutlineBounds& GetBounds() const { return bounds_; }

    const std::vector<uint32_t>& GetCommands() const { return commands_; }
    const std::vector<OutlinePoint>& GetPoints() const { return points_; }
    // For outlines built from stored data: commands as read, values outside 0-3 included.
    void SetRecorded(std::vector<uint32_t> commands, std::vector<OutlinePoint> points) {
        commands_ = std::move(commands);
        points_ = std::move(points);
    }

private:
    void Extend(double x, double y);
    void ExtendByCubic(OutlinePoint p0, OutlinePoint p1, OutlinePoint p2, OutlinePoint p3);
    OutlinePoint LastPoint() const { return points_.empty() ? OutlinePoint{} : points_.back(); }

    std::vector<uint32_t> commands_;
    std::vector<OutlinePoint> points_;
    OutlineBounds bounds_;
};

}  // namespace talvo
