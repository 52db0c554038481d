/*
 * Wraps one GLU tessellator object. Contours are queued as copies; Run replays them into the
 * library under the chosen winding rule, and free callbacks receive an Output through the
 * polygon-data pointer and append either boundary loops or indexed triangles to the caller's
 * vectors. Intersection vertices the library asks for are kept in a deque owned by the
 * tessellator. Every tessellation, successful or not, clears the queue afterwards.
 */
#include "geometry/GluTessellator.h"

#include <cmath>

#include <GL/glu.h>

#include "geometry/Shape2D.h"

namespace talvo::geometry {

// combined points at the tessellator's deque; only the output pointers of the chosen mode are set,
// the others stay null because callers value-initialise it.
struct GluTessellator::Output {
    std::deque<Vertex>* combined;
    bool boundaryOnly;
    bool failed = false;
    std::vector<glm::dvec2>* vertices;
    std::vector<uint32_t>* indices;           // triangles
    std::vector<TessBoundaries::Element>* elements;  // boundaries
};

namespace {

using Output = GluTessellator::Output;
using Vertex = GluTessellator::Vertex;

void APIENTRY OnBegin(GLenum, void* data) {
    auto* out = static_cast<Output*>(data);
    // Each begin opens a new boundary loop starting at the current vertex count with zero
    // vertices; OnVertex counts them.
    if (out->boundaryOnly) out->elements->push_back({static_cast<int32_t>(out->vertices->size()), 0});
}

void APIENTRY OnVertex(void* vertexData, void* data) {
    auto* out = static_cast<Output*>(data);
    auto* v = static_cast<Vertex*>(vertexData);
    // Boundary mode appends every vertex as emitted, with no sharing between loops.
    if (out->boundaryOnly) {
        out->vertices->emplace_back(v->coords[0], v->coords[1]);
        ++out->elements->back().count;
        return;
    }
    // A vertex is stored on its first emission and its index recorded; later triangles reuse it,
    // so two triangles sharing an edge give 4 vertices and 6 indices.
    if (v->out < 0) {
        v->out = static_cast<int32_t>(out->vertices->size());
        out->vertices->emplace_back(v->coords[0], v->coords[1]);
    }
    out->indices->push_back(static_cast<uint32_t>(v->out));
}

// Registering an edge-flag callback makes the library emit plain triangles (no fans or strips).
void APIENTRY OnEdgeFlag(GLboolean, void*) {}

void APIENTRY OnEnd(void*) {}

void APIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** outData, void* data) {
    auto* out = static_cast<Output*>(data);
    // The neighbour data and weights are ignored because a vertex carries only its position; out
    // starts at -1 so it is stored when first emitted.
    Vertex& v = out->combined->emplace_back(Vertex{{coords[0], coords[1], 0.0}, -1});
    *outData = &v;
}

// Any reported error marks the run failed; outputs already appended stay in the caller's vectors.
void APIENTRY OnError(GLenum, void* data) { static_cast<Output*>(data)->failed = true; }

template <class F>
_GLUfuncptr Callback(F f) {
    // Callbacks are passed as GLU's generic function-pointer type; the library calls each with the
    // signature of its callback kind.
    return reinterpret_cast<_GLUfuncptr>(f);
}

GLdouble WindingRule(Winding w) {
    switch (w) {
        case Winding::NonZero: return GLU_TESS_WINDING_NONZERO;
        case Winding::Positive: return GLU_TESS_WINDING_POSITIVE;
        case Winding::Negative: return GLU_TESS_WINDING_NEGATIVE;
        default: return GLU_TESS_WINDING_ODD;
    }
}

}  // namespace

Winding WindingFromTag(uint32_t tag) {
    // Any tag that is not one of the three named values gives the odd rule.
    switch (static_cast<WindingTag>(tag)) {
        case WindingTag::NonZero: return Winding::NonZero;
        case WindingTag::Positive: return Winding::Positive;
        case WindingTag::Negative: return Winding::Negative;
        default: return Winding::Odd;
    }
}

GluTessellator::GluTessellator() : tess_(gluNewTess()) {
    // Without a library object no callbacks are set, and both Tessellate methods then clear the
    // queue and return false.
    if (!tess_) return;
    gluTessCallback(tess_, GLU_TESS_BEGIN_DATA, Callback(OnBegin));
    gluTessCallback(tess_, GLU_TESS_VERTEX_DATA, Callback(OnVertex));
    gluTessCallback(tess_, GLU_TESS_EDGE_FLAG_DATA, Callback(OnEdgeFlag));
    gluTessCallback(tess_, GLU_TESS_END_DATA, Callback(OnEnd));
    gluTessCallback(tess_, GLU_TESS_COMBINE_DATA, Callback(OnCombine));
    gluTessCallback(tess_, GLU_TESS_ERROR_DATA, Callback(OnError));
    // The normal stays unset: the library derives it from the contours, which fixes the sign that the
    // positive and negative winding rules see.
}

GluTessellator::~GluTessellator() {
    if (tess_) gluDeleteTess(tess_);
}

void GluTessellator::AddContour(const glm::dvec2* points, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // One non-finite point drops the whole contour, so nothing of it is queued.
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return;
    }
    for (size_t i = 0; i < count; ++i) vertices_.push_back(Vertex{{points[i].x, points[i].y, 0.0}, -1});
    // Contour k spans from the previous end up to this one in vertices_.
    contourEnds_.push_back(vertices_.size());
}

bool GluTessellator::Forget() {
    vertices_.clear();
    contourEnds_.clear();
    combined_.clear();
    return false;
}

bool GluTessellator::Run(Winding winding, bool boundaryOnly, Output& out) {
    // Properties are set on every run because one tessellator may serve runs with different rules
    // and modes.
    out.combined = &combined_;
    out.boundaryOnly = boundaryOnly;
    gluTessProperty(tess_, GLU_TESS_WINDING_RULE, WindingRule(winding));
    gluTessProperty(tess_, GLU_TESS_BOUNDARY_ONLY, boundaryOnly ? GL_TRUE : GL_FALSE);
    gluTessBeginPolygon(tess_, &out);
    size_t begin = 0;
    for (const size_t end : contourEnds_) {
        gluTessBeginContour(tess_);
        // Each vertex's own address is its vertex data, so OnVertex gets the Vertex back to record
        // its output index.
        for (size_t i = begin; i < end; ++i) gluTessVertex(tess_, vertices_[i].coords, &vertices_[i]);
        gluTessEndContour(tess_);
        begin = end;
    }
    gluTessEndPolygon(tess_);
    // Forget always returns false, so this clears the queue and the result rests on out.failed
    // alone.
    return !Forget() && !out.failed;
}

bool GluTessellator::TessellateBoundaries(Winding winding, TessBoundaries& boundaries) {
    // Outputs are cleared first, so a missing tessellator leaves them empty.
    boundaries.vertices.clear();
    boundaries.elements.clear();
    if (!tess_) return Forget();
    Output out{};
    out.vertices = &boundaries.vertices;
    out.elements = &boundaries.elements;
    return Run(winding, true, out);
}

bool GluTessellator::TessellateTriangles(Winding winding, std::vector<glm::dvec2>& vertices,
                                         std::vector<uint32_t>& indices) {
    vertices.clear();
    indices.clear();
    if (!tess_) return Forget();
    Output out{};
    out.vertices = &vertices;
    out.indices = &indices;
    return Run(winding, false, out);
}

}  // namespace talvo::geometry
