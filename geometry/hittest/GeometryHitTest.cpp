/*
 * Builds the two kinds of hit-test target and runs their tests. A cached target keeps no geometry
 * of its own. It tessellates its shape at its clamped level of detail and stores the triangles in
 * the shared TessellationCache under its own address. Any test that finds the entry evicted
 * tessellates again, and the entry is removed when the target is destroyed. A contour-based target
 * flattens and strokes the shape once, in its constructor, into NaN-separated float rings, and
 * tests them by even-odd crossing plus distance to segments. GeometryHitTest only creates targets
 * and hands the cached ones its cache.
 */
#include "geometry/hittest/GeometryHitTest.h"

#include <algorithm>
#include <cmath>

#include "foundation/log/Log.h"
#include "geometry/ContourFlattener.h"
#include "geometry/PathStroker.h"
#include "geometry/ShapeLOD.h"
#include "geometry/Tessellation.h"
#include "geometry/hittest/PointInMesh.h"

namespace talvo::geometry::hittest {

// The level's stroker precision and angle tolerance steer the tessellation; the empty last
// argument is what leaves dash patterns out.
TessJobResult TessellateForHitTest(const Shape2D& shape, int32_t lod) {
    const ShapeLODParams& params = GetShapeLODParams(lod);
    return Tessellate(shape, static_cast<float>(params.strokerPrecision), static_cast<float>(params.angleTolerance),
                      {});
}

// The level is clamped to the valid range, so GetLOD may differ from the lod given: a lod of
// kShapeLODCount becomes kShapeLODCount - 1, and -3 becomes 0.
CachedTarget::CachedTarget(TessellationCache& cache, const Shape2D& shape, bool prefetch, int32_t lod)
    : cache_(cache), shape_(shape), lod_(std::clamp(lod, 0, kShapeLODCount - 1)) {
    if (prefetch) Prefetch();
}

// The cache is keyed by this object's address, so dropping the entry here keeps a later object at
// the same address from finding this shape's triangles.
CachedTarget::~CachedTarget() { cache_.Remove(this); }

bool CachedTarget::Prefetch() { return cache_.Insert(this, TessellateForHitTest(shape_, lod_)); }

bool CachedTarget::HitTest(float x, float y, float tolerance) {
    const TessJobResult* tess = cache_.Lookup(this);
    if (!tess) {
        // Insert fails when the cache has no budget or this tessellation alone exceeds it; such a
        // target then reports no hit for any point.
        if (!cache_.Insert(this, TessellateForHitTest(shape_, lod_))) {
            log::Error("GeometryHitTest CachedTarget creation failed");
            return false;
        }
        tess = cache_.Lookup(this);
    }
    return PointInMeshes(glm::vec2(x, y), *tess, tolerance);
}

ContourBasedTarget::ContourBasedTarget(const Shape2D& shape, int32_t lod) {
    const ShapeLODParams& params = GetShapeLODParams(lod);
    PathStroker stroker;
    stroker.precision = params.strokerPrecision;
    for (const Contour& c : shape.GetContours()) {
        std::vector<Polyline> polylines = FlattenContour(c, 1.0, params.angleTolerance);
        // Only closed contours with a fill style give fill rings. The stroke outline below goes
        // into its own list, so a point inside either one counts as a hit.
        if (c.closed && c.fillStyle != 0) AddRings(polylines);
        // Stroke styles are numbered from 1; 0 means no stroke, and numbers past the end of the
        // style list are skipped.
        if (c.strokeStyle == 0 || c.strokeStyle > shape.GetStrokeStyles().size()) continue;
        const StrokeStyle stroke = shape.GetStrokeStyle(c.strokeStyle);
        // Screen-space strokes are skipped here.
        if (stroke.screenSpace || stroke.width == 0.0f) continue;
        AddRings(stroker.GetStroke(polylines, stroke));
    }
}

void ContourBasedTarget::AddRings(const std::vector<std::vector<glm::dvec2>>& rings) {
    std::vector<glm::vec2> list;
    const glm::vec2 separator(NAN, NAN);
    for (const Polyline& ring : rings) {
        if (ring.empty()) continue;
        for (const glm::dvec2& p : ring) list.emplace_back(p);
        // The ring's first point, found from the end of the list because the list already holds
        // the earlier rings.
        glm::vec2 first = list[list.size() - ring.size()];
        // NaN coordinates compare unequal, so such a ring is closed again too.
        if (!(list.back().x == first.x && list.back().y == first.y)) list.push_back(first);
        // The NaN separator keeps the last point of one ring from joining the first point of the
        // next, because both loops in HitTest skip any pair that touches it.
        list.push_back(separator);
    }
    if (!list.empty()) polylines_.push_back(std::move(list));
}

bool ContourBasedTarget::HitTest(float x, float y, float tolerance) {
    const glm::vec2 p(x, y);
    for (const std::vector<glm::vec2>& list : polylines_) {
        // A list this short has no segment to test.
        if (list.size() == 1) continue;
        if (tolerance > 0.0f) {
            for (size_t i = 0; i + 1 < list.size(); ++i) {
                if (std::isnan(list[i].x) || std::isnan(list[i + 1].x)) continue;
                if (SegmentWithinTolerance(list[i + 1] - list[i], p - list[i], tolerance)) return true;
            }
        }
        bool inside = false;
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            const glm::vec2 a = list[i], b = list[i + 1];
            if (std::isnan(a.x) || std::isnan(b.x)) continue;
            // Even-odd crossing over all rings of one list, so a hole ring cancels its outer ring.
            // For the square from (0,0) to (2,2) and p=(1,1), the edges at x=0 and x=2 cross y=1;
            // only x=0 satisfies p.x >= crossX, so inside ends true. The straddle test also keeps
            // b.y - a.y from being zero.
            if ((a.y > p.y) != (b.y > p.y)) {
                float crossX = (p.y - a.y) * ((b.x - a.x) / (b.y - a.y)) + a.x;
                if (p.x >= crossX) inside = !inside;
            }
        }
        if (inside) return true;
    }
    return false;
}

std::unique_ptr<CachedTarget> GeometryHitTest::CreateTarget(const Shape2D& shape, bool prefetch, int32_t lod) {
    return std::make_unique<CachedTarget>(cache_, shape, prefetch, lod);
}

std::unique_ptr<ContourBasedTarget> GeometryHitTest::CreateContourTarget(const Shape2D& shape, int32_t lod) {
    return std::make_unique<ContourBasedTarget>(shape, lod);
}

}  // namespace talvo::geometry::hittest
