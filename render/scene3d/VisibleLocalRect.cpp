#include "render/scene3d/VisibleLocalRect.h"

#include <cstddef>
#include <cstdint>

#include <glm/vec4.hpp>

namespace talvo::render {

namespace {

// A convex polygon of the plane with each vertex's clip-space position (linear in the plane, so
// cutting along an edge interpolates both alike).
struct ClipPolygon {
    static constexpr size_t kMaxVertices = 12;  // 4 corners, at most one more per plane
    glm::vec2 local[kMaxVertices];
    glm::vec4 clip[kMaxVertices];
    size_t count = 0;
};

float Distance(const glm::vec4& clip, int32_t plane) {
    const float w = clip.w;
    switch (plane) {
        case 0: return w + clip.x;
        case 1: return w - clip.x;
        case 2: return w + clip.y;
        case 3: return w - clip.y;
        case 4: return w + clip.z;
        default: return w - clip.z;
    }
}

// Sutherland-Hodgman: the part of the polygon on the inner side of one plane.
ClipPolygon CutBy(const ClipPolygon& in, int32_t plane) {
    ClipPolygon out;
    for (size_t i = 0; i < in.count; ++i) {
        const size_t j = (i + 1) % in.count;
        const float di = Distance(in.clip[i], plane);
        const float dj = Distance(in.clip[j], plane);
        if (di >= 0.0f && out.count < ClipPolygon::kMaxVertices) {
            out.local[out.count] = in.local[i];
            out.clip[out.count++] = in.clip[i];
        }
        if ((di >= 0.0f) != (dj >= 0.0f) && out.count < ClipPolygon::kMaxVertices) {
            const float t = di / (di - dj);
            out.local[out.count] = in.local[i] + t * (in.local[j] - in.local[i]);
            out.clip[out.count++] = in.clip[i] + t * (in.clip[j] - in.clip[i]);
        }
    }
    return out;
}

}  // namespace

TBounds2D<float> VisibleLocalRect(const glm::mat4& mvp, const TBounds2D<float>& rect) {
    if (rect.IsEmpty()) return TBounds2D<float>();
    ClipPolygon polygon;
    rect.GetCorners(polygon.local);
    polygon.count = 4;
    for (size_t i = 0; i < polygon.count; ++i) polygon.clip[i] = mvp * glm::vec4(polygon.local[i], 0.0f, 1.0f);
    for (int32_t plane = 0; plane < 6 && polygon.count > 0; ++plane) polygon = CutBy(polygon, plane);
    TBounds2D<float> visible;
    for (size_t i = 0; i < polygon.count; ++i) visible.Extend(polygon.local[i]);
    return visible;
}

}  // namespace talvo::render
