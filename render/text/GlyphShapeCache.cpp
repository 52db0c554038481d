#include "render/text/GlyphShapeCache.h"

#include <memory>
#include <utility>

#include "foundation/log/Log.h"
#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "render/models/ShapeModel.h"

namespace talvo::render {
namespace {

// Draws a glyph outline into a shape, unscaled: the shape model scales it when it is drawn.
class GlyphShapeBuilder final : public IGlyphOutlineVisitor {
public:
    explicit GlyphShapeBuilder(Shape2D& shape) : shape_(shape) {}

    void MoveTo(double x, double y) override { shape_.MoveTo(x, y); }
    void LineTo(double x, double y) override { shape_.LineTo(x, y); }
    void QuadTo(double cx, double cy, double x, double y) override { shape_.QuadTo(cx, cy, x, y); }
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
        shape_.CubicTo(c1x, c1y, c2x, c2y, x, y);
    }

private:
    Shape2D& shape_;
};

}  // namespace

GlyphShapeCache::GlyphShapeCache(ModelManager& models, MeshManager& meshes, text::FontManager& fonts)
    : models_(models), meshes_(meshes), fonts_(fonts) {}

GlyphShapeCache::~GlyphShapeCache() = default;

const GlyphShapeEntry& GlyphShapeCache::GetShape(const text::GlyphKey& key) {
    auto [found, inserted] = entries_.try_emplace(key);
    GlyphShapeEntry& entry = found->second;
    if (!inserted) return entry;  // failed entries too: a glyph is asked of the font manager once

    std::unique_ptr<Shape2D> shape = Shape2D::Create();
    // Glyph contours are told apart from other shapes' by their tag.
    shape->SetContourTag(ToBits(WindingTag::NonZero));
    shape->ClosePath();
    GlyphShapeBuilder builder(*shape);
    if (!fonts_.GetGlyphOutline(key, builder)) {
        log::Warn("GlyphShapeCache: could not get outline for %s", key);
    }
    entry.model = MakeShapeModel(models_, meshes_, nullptr, std::move(shape), false, true);
    if (!fonts_.GetGlyphBounds(key, entry.bounds)) {
        log::Warn("GlyphShapeCache: could not get bounds for %s", key);
    }
    return entry;
}

}  // namespace talvo::render
