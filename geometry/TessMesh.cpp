/*
 * Packs meshes into vertex buffers with draw ranges, where each range's indices, counted from its
 * first vertex, fit in 16 bits. A mesh joins the last buffer, or a new one when its vertex layout
 * differs. A small mesh becomes a range or extends the last one, and a large one is cut into
 * windows of vertices. A later range may reuse the vertices of a mesh added whole.
 */
#include "geometry/TessMesh.h"

#include <algorithm>
#include <cstring>

namespace talvo::geometry {
namespace {

// A window holds this many vertices, so local indices run from 0 to 65534.
constexpr int32_t kWindow = 65535;
constexpr int32_t kMaxRangeIndices = 65535;

// Bounds of vertices [first, first + count); a position is the first two floats of every layout.
TBounds2D<float> VertexBounds(const MeshData& mesh, int32_t first, int32_t count) {
    TBounds2D<float> b;
    for (int32_t i = first; i < first + count; ++i) {
        const PositionVertex* v = mesh.GetVertex<PositionVertex>(i);
        b.Extend(glm::vec2(v->x, v->y));
    }
    return b;
}

void AppendVertices(MeshData& target, const MeshData& source, int32_t first, int32_t count) {
    const uint8_t* begin = source.GetVertexBytes().data() + static_cast<size_t>(first) * source.GetVertexStride();
    std::vector<uint8_t>& bytes = target.GetVertexBytes();
    bytes.insert(bytes.end(), begin, begin + static_cast<size_t>(count) * source.GetVertexStride());
}

// Every index of `source`, plus `offset`, after the target's indices: one resize for all of them.
void AppendIndices(MeshData& target, const MeshData& source, uint32_t offset) {
    const int32_t at = target.GetIndexCount();
    const int32_t n = source.GetIndexCount();
    target.ResizeIndices(at + n);
    for (int32_t i = 0; i < n; ++i) target.SetIndex(at + i, source.GetIndex(i) + offset);
}

void AppendIndex(MeshData& target, uint32_t index) {
    int32_t at = target.GetIndexCount();
    target.ResizeIndices(at + 1);
    target.SetIndex(at, index);
}

void AddMeshRange(TessMesh& target, const MeshData& mesh, PrimitiveKind primitive, int32_t fillIndex) {
    MeshData& dst = target.mesh;
    const int32_t n = mesh.GetIndexCount();
    const int32_t base = dst.GetVertexCount();
    const int32_t vertexCount = mesh.GetVertexCount();
    DrawRange* last = target.ranges.empty() ? nullptr : &target.ranges.back();
    // Merging also needs every index, rebased on the range's first vertex, to fit 16 bits.
    if (last && last->primitive == primitive && last->fillIndex == fillIndex &&
        last->indexCount + n <= kMaxRangeIndices && base - last->firstVertex + vertexCount <= kWindow + 1) {
        // Worked example: a range starting at vertex 1000, in a buffer of 41000 vertices, takes a
        // 20000-vertex mesh because 41000 - 1000 + 20000 = 60000; that mesh's indices gain 40000.
        const uint32_t offset = static_cast<uint32_t>(base - last->firstVertex);
        AppendVertices(dst, mesh, 0, vertexCount);
        AppendIndices(dst, mesh, offset);
        last->indexCount += n;
        last->bounds.Extend(VertexBounds(mesh, 0, vertexCount));
        return;
    }
    // A new range starts at the buffer's current end, so its indices are appended unchanged.
    target.ranges.push_back(
        {primitive, base, dst.GetIndexCount(), n, fillIndex, VertexBounds(mesh, 0, vertexCount)});
    AppendVertices(dst, mesh, 0, vertexCount);
    AppendIndices(dst, mesh, 0);
}

void AddMeshSplit(TessMesh& target, const MeshData& mesh, PrimitiveKind primitive, int32_t fillIndex) {
    const int32_t k = primitive == PrimitiveKind::Lines ? 2 : 3;
    const int32_t vertexCount = mesh.GetVertexCount();
    // For example, 140000 vertices give three windows: 0..65534, 65535..131069 and 131070..139999.
    const int32_t windows = (vertexCount + kWindow - 1) / kWindow;
    std::vector<std::vector<uint16_t>> lists(static_cast<size_t>(windows));
    MeshData leftover(mesh.GetVertexType(), 0, 0, true);
    // A trailing partial primitive is dropped.
    const int32_t count = mesh.GetIndexCount() - mesh.GetIndexCount() % k;
    for (int32_t i = 0; i < count; i += k) {
        uint32_t idx[3];
        bool valid = true;
        for (int32_t j = 0; j < k; ++j) {
            idx[j] = mesh.GetIndex(i + j);
            valid = valid && idx[j] < static_cast<uint32_t>(vertexCount);
        }
        if (!valid) continue;  // a primitive with a broken index draws nothing
        // A primitive inside one window keeps indices local to it. One straddling windows, such as
        // 65534, 65535, 65536, has its vertices copied into the leftover mesh instead.
        const uint32_t w = idx[0] / kWindow;
        bool inside = true;
        for (int32_t j = 1; j < k; ++j) inside = inside && idx[j] / kWindow == w;
        if (inside) {
            for (int32_t j = 0; j < k; ++j) lists[w].push_back(static_cast<uint16_t>(idx[j] - w * kWindow));
            continue;
        }
        for (int32_t j = 0; j < k; ++j) {
            int32_t at = leftover.GetVertexCount();
            AppendVertices(leftover, mesh, static_cast<int32_t>(idx[j]), 1);
            AppendIndex(leftover, static_cast<uint32_t>(at));
        }
    }
    MeshData& dst = target.mesh;
    for (int32_t w = 0; w < windows; ++w) {
        const std::vector<uint16_t>& list = lists[static_cast<size_t>(w)];
        if (list.empty()) continue;
        const int32_t first = w * kWindow;
        const int32_t size = std::min(kWindow, vertexCount - first);
        // Each non-empty window gets its own range and copies all of the window's vertices, used
        // or not, so that the local indices resolve.
        target.ranges.push_back({primitive, dst.GetVertexCount(), dst.GetIndexCount(),
                                 static_cast<int32_t>(list.size()), fillIndex, VertexBounds(mesh, first, size)});
        AppendVertices(dst, mesh, first, size);
        int32_t at = dst.GetIndexCount();
        dst.ResizeIndices(at + static_cast<int32_t>(list.size()));
        std::memcpy(dst.GetIndices16(at), list.data(), list.size() * sizeof(uint16_t));
    }
    // Straddling primitives go through the same split again, now as a much smaller mesh of copies.
    if (leftover.GetIndexCount() >= k) AddMeshSplit(target, leftover, primitive, fillIndex);
}

}  // namespace

void AddMesh(TessJobResult& result, const MeshData& mesh, PrimitiveKind primitive, int32_t fillIndex) {
    AddMeshKeepingVertices(result, mesh, primitive, fillIndex);
}

AddedVertices AddMeshKeepingVertices(TessJobResult& result, const MeshData& mesh, PrimitiveKind primitive,
                                     int32_t fillIndex) {
    // An empty mesh adds nothing and returns an empty record.
    if (mesh.GetVertexCount() == 0 || mesh.GetIndexCount() == 0) return {};
    if (result.empty() || result.back().mesh.GetVertexType() != mesh.GetVertexType()) {
        result.push_back(TessMesh{MeshData(mesh.GetVertexType(), 0, 0, false), {}});
    }
    // Only a mesh fitting one window reports where its vertices went; a split mesh is spread over
    // windows and copies.
    if (mesh.GetIndexCount() < 65536 && mesh.GetVertexCount() <= kWindow + 1) {
        const int32_t first = result.back().mesh.GetVertexCount();
        AddMeshRange(result.back(), mesh, primitive, fillIndex);
        return {static_cast<int32_t>(result.size()) - 1, first, mesh.GetVertexCount()};
    }
    AddMeshSplit(result.back(), mesh, primitive, fillIndex);
    return {};
}

bool AddSharedRange(TessJobResult& result, const AddedVertices& vertices, const std::vector<uint32_t>& indices,
                    PrimitiveKind primitive, int32_t fillIndex) {
    // The shared vertices must lie in the last buffer, because a buffer started later for another
    // layout does not hold them.
    if (!vertices.IsValid() || vertices.mesh + 1 != static_cast<int32_t>(result.size()) || vertices.count > kWindow + 1 ||
        indices.size() > static_cast<size_t>(kMaxRangeIndices)) {
        return false;
    }
    TessMesh& target = result.back();
    if (vertices.firstVertex + vertices.count > target.mesh.GetVertexCount()) return false;
    TBounds2D<float> bounds;
    // Every index is checked before anything is written, so a false result changes nothing. The
    // bounds cover only the vertices that are used.
    for (const uint32_t index : indices) {
        if (index >= static_cast<uint32_t>(vertices.count)) return false;
        const PositionVertex* v = target.mesh.GetVertex<PositionVertex>(vertices.firstVertex + static_cast<int32_t>(index));
        bounds.Extend(glm::vec2(v->x, v->y));
    }
    // No indices means success with no range added.
    if (indices.empty()) return true;
    MeshData& dst = target.mesh;
    const int32_t at = dst.GetIndexCount();
    dst.ResizeIndices(at + static_cast<int32_t>(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i) dst.SetIndex(at + static_cast<int32_t>(i), indices[i]);
    target.ranges.push_back({primitive, vertices.firstVertex, at, static_cast<int32_t>(indices.size()), fillIndex, bounds});
    return true;
}

}  // namespace talvo::geometry
