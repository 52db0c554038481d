#pragma once
// Hit testing of points against shapes, in the shape's local coordinates with a tolerance. Cached
// targets test the triangles of the shape tessellated at one level of detail, kept in the hit tester's
// byte-budgeted cache; contour-based targets test flattened outlines made once at construction.
// A target reads its shape (the shape model's, which lives as long as the model) and must not outlive
// the shape or the hit tester that made it.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "geometry/Shape2D.h"
#include "geometry/TessMesh.h"
#include "geometry/hittest/TessellationCache.h"

namespace talvo::geometry::hittest {

class CachedTarget;
class ContourBasedTarget;

class IGeometryHitTest {
public:
    class Target {
    public:
        virtual bool HitTest(float x, float y, float tolerance) = 0;
        virtual ~Target() = default;
    };

    virtual ~IGeometryHitTest() = default;
    // With `prefetch`, the shape is tessellated and cached at once rather than on its first test.
    virtual std::unique_ptr<CachedTarget> CreateTarget(const Shape2D& shape, bool prefetch, int32_t lod) = 0;
    virtual std::unique_ptr<ContourBasedTarget> CreateContourTarget(const Shape2D& shape, int32_t lod) = 0;
};

// The shape tessellated synchronously at `lod` with no dash patterns, so dashed strokes test as solid.
TessJobResult TessellateForHitTest(const Shape2D& shape, int32_t lod);

class CachedTarget final : public IGeometryHitTest::Target {
public:
    CachedTarget(TessellationCache& cache, const Shape2D& shape, bool prefetch, int32_t lod);
    ~CachedTarget() override;
    CachedTarget(const CachedTarget&) = delete;
    CachedTarget& operator=(const CachedTarget&) = delete;

    bool Prefetch();
    bool HitTest(float x, float y, float tolerance) override;
    int32_t GetLOD() const { return lod_; }

private:
    TessellationCache& cache_;
    const Shape2D& shape_;
    int32_t lod_;
};

class ContourBasedTarget final : public IGeometryHitTest::Target {
public:
    ContourBasedTarget(const Shape2D& shape, int32_t lod);

    bool HitTest(float x, float y, float tolerance) override;
    // One list per contour group: closed rings, each followed by a point whose coordinates are NaN.
    const std::vector<std::vector<glm::vec2>>& Polylines() const { return polylines_; }

private:
    void AddRings(const std::vector<std::vector<glm::dvec2>>& rings);

    std::vector<std::vector<glm::vec2>> polylines_;
};

class GeometryHitTest final : public IGeometryHitTest {
public:
    static constexpr uint32_t kCacheBytes = 1048576;

    explicit GeometryHitTest(uint32_t cacheBytes = kCacheBytes) : cache_(cacheBytes) {}

    std::unique_ptr<CachedTarget> CreateTarget(const Shape2D& shape, bool prefetch, int32_t lod) override;
    std::unique_ptr<ContourBasedTarget> CreateContourTarget(const Shape2D& shape, int32_t lod) override;
    TessellationCache& GetCache() { return cache_; }

private:
    TessellationCache cache_;
};

}  // namespace talvo::geometry::hittest
