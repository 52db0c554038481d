/*
 * Writes and reads shapes, their fill and stroke styles, meshes and keyed integer lists in a flat
 * binary form. It also provides the ReadCount and BytesRemaining guards that FrameDefSerial uses
 * too. Every count read from the stream is checked against the bytes remaining before it sizes a
 * container, and each Read function returns false, nullptr or nullopt at the first short or
 * inconsistent value. ReadShapeDef rebuilds a shape through the shape's own style setters, so
 * style indices in the stream are remapped onto the slots the new shape assigns. Points are stored
 * as floats and read back into doubles.
 */
#include "vector/testing/ShapeSerial.h"

#include <limits>

#include "foundation/log/Log.h"
#include "geometry/VertexTypes.h"

namespace talvo::xvg::test {
namespace {

// Each helper succeeds only when all 4 bytes are read.
bool ReadF(Stream& stream, float& value) { return stream.ReadFloat(value) == 4; }
bool ReadI(Stream& stream, int32_t& value) { return stream.ReadInt32(value) == 4; }

// A style code stored as its 32-bit number; codes this build does not know draw as the default.
template <class E>
bool ReadEnum(Stream& stream, E& value) {
    int32_t raw = 0;
    if (!ReadI(stream, raw)) return false;
    // There is no range check: any 32-bit value is stored into the enum as it stands.
    value = static_cast<E>(raw);
    return true;
}

// Stops at the first short read; the values before it are filled and the rest are left untouched.
bool ReadFloats(Stream& stream, float* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadF(stream, values[i])) return false;
    }
    return true;
}

}  // namespace

// A negative size means the stream cannot report its length, and returning the largest value then
// lets every count through the size check. A position past the end gives 0 rather than a negative
// number.
int64_t BytesRemaining(Stream& stream) {
    const int64_t size = stream.GetSize();
    if (size < 0) return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(size - stream.GetPosition(), 0);
}

// A count must be non-negative and, when elementSize is positive, count times elementSize must not
// exceed the bytes left. For example, 10 gradient stops of 20 bytes need 200 bytes and are refused
// with 150 remaining. An elementSize of 0 checks only the sign. The product is taken in 64 bits,
// so a large count cannot wrap.
bool ReadCount(Stream& stream, int64_t elementSize, int32_t& count, const char* what) {
    if (!ReadI(stream, count)) return false;
    if (count < 0 || (elementSize > 0 && static_cast<int64_t>(count) * elementSize > BytesRemaining(stream))) {
        log::Error("ReadCount: %s count %d does not fit the %d bytes that remain", what, count, BytesRemaining(stream));
        return false;
    }
    return true;
}

// Alpha first, then red, green, blue; ReadColor reads the same order. Gradient stops below are
// written red, green, blue, alpha without these helpers.
void WriteColor(Stream& stream, const Color& color) {
    stream.WriteFloat(color.a);
    stream.WriteFloat(color.r);
    stream.WriteFloat(color.g);
    stream.WriteFloat(color.b);
}

bool ReadColor(Stream& stream, Color& color) {
    return ReadF(stream, color.a) && ReadF(stream, color.r) && ReadF(stream, color.g) && ReadF(stream, color.b);
}

// All nine entries are written column by column, third row included, unlike the six-float form in
// FrameDefSerial.
void WriteMatrix(Stream& stream, const glm::mat3& matrix) {
    for (int32_t c = 0; c < 3; ++c) {
        for (int32_t r = 0; r < 3; ++r) stream.WriteFloat(matrix[c][r]);
    }
}

bool ReadMatrix(Stream& stream, glm::mat3& matrix) {
    // The matrix is filled in a local copy, so the caller's matrix is left unchanged when the
    // stream runs short.
    glm::mat3 m(1.0f);
    for (int32_t c = 0; c < 3; ++c) {
        for (int32_t r = 0; r < 3; ++r) {
            if (!ReadF(stream, m[c][r])) return false;
        }
    }
    matrix = m;
    return true;
}

// Six doubles, 48 bytes: the linear part column by column, then the translation.
void WriteTransform(Stream& stream, const Affine2D& t) {
    stream.WriteDouble(t.linear[0][0]);
    stream.WriteDouble(t.linear[0][1]);
    stream.WriteDouble(t.linear[1][0]);
    stream.WriteDouble(t.linear[1][1]);
    stream.WriteDouble(t.translation.x);
    stream.WriteDouble(t.translation.y);
}

bool ReadTransform(Stream& stream, Affine2D& t) {
    double v[6] = {1, 0, 0, 1, 0, 0};
    for (double& d : v) {
        if (stream.ReadDouble(d) != 8) return false;
    }
    // dmat2 takes its values column by column, so v[0] and v[1] land in linear[0], as the writer
    // put them down.
    t.linear = glm::dmat2(v[0], v[1], v[2], v[3]);
    t.translation = glm::dvec2(v[4], v[5]);
    return true;
}

// Checks for a solid colour, then a gradient, then a bitmap. A fill holding none of them writes
// just the None kind, which the reader's default case turns back into an empty fill.
void WriteFillStyle(Stream& stream, const geometry::FillStyle& fill) {
    if (const Color* color = fill.GetColor()) {
        stream.WriteInt32(ToBits(geometry::FillKind::Solid));
        WriteColor(stream, *color);
    } else if (const geometry::Gradient* g = fill.GetGradient()) {
        stream.WriteInt32(ToBits(geometry::FillKind::Gradient));
        // Writes x0, y0, x1, y1 and r, then spread, unit and interpolation as int32 codes, then
        // the stop count, five floats per stop and the nine-float matrix.
        for (float f : {g->x0, g->y0, g->x1, g->y1, g->r}) stream.WriteFloat(f);
        stream.WriteInt32(ToBits(g->spread));
        stream.WriteInt32(ToBits(g->unit));
        stream.WriteInt32(ToBits(g->interpolation));
        stream.WriteInt32(static_cast<int32_t>(g->stops.size()));
        for (const geometry::GradientStop& stop : g->stops) {
            for (float f : {stop.color.r, stop.color.g, stop.color.b, stop.color.a, stop.offset}) stream.WriteFloat(f);
        }
        WriteMatrix(stream, g->matrix);
    } else if (const geometry::BitmapFillDef* b = fill.GetBitmap()) {
        stream.WriteInt32(ToBits(geometry::FillKind::Bitmap));
        // imageId is written as int32 and cast back to uint32 by the reader, so its bit pattern
        // survives the round trip.
        stream.WriteInt32(static_cast<int32_t>(b->imageId));
        stream.WriteInt32(ToBits(b->wrapMode));
        WriteMatrix(stream, b->matrix);
    } else {
        log::Warn("Empty fill style!");
        stream.WriteInt32(ToBits(geometry::FillKind::None));
    }
}

bool ReadFillStyle(Stream& stream, geometry::FillStyle& fill) {
    int32_t kind = 0;
    if (!ReadI(stream, kind)) return false;
    // Each case builds the style in a local and assigns fill only after every field is read, so a
    // short read leaves fill unchanged.
    switch (static_cast<geometry::FillKind>(kind)) {
        case geometry::FillKind::Solid: {
            Color color;
            if (!ReadColor(stream, color)) return false;
            fill = geometry::FillStyle(color);
            return true;
        }
        case geometry::FillKind::Gradient: {
            geometry::Gradient g;
            int32_t count = 0;
            if (!ReadF(stream, g.x0) || !ReadF(stream, g.y0) || !ReadF(stream, g.x1) || !ReadF(stream, g.y1) ||
                !ReadF(stream, g.r) || !ReadEnum(stream, g.spread) || !ReadEnum(stream, g.unit) ||
                !ReadEnum(stream, g.interpolation) || !ReadCount(stream, 20, count, "gradient stop")) {
                return false;
            }
            // A stop is five floats, 20 bytes, which is the size given to ReadCount above.
            g.stops.resize(static_cast<size_t>(count));
            for (geometry::GradientStop& stop : g.stops) {
                float v[5];
                if (!ReadFloats(stream, v, 5)) return false;
                stop.color = Color(v[0], v[1], v[2], v[3]);
                stop.offset = v[4];
            }
            if (!ReadMatrix(stream, g.matrix)) return false;
            fill = geometry::FillStyle(std::move(g));
            return true;
        }
        case geometry::FillKind::Bitmap: {
            geometry::BitmapFillDef b;
            int32_t id = 0;
            if (!ReadI(stream, id) || !ReadEnum(stream, b.wrapMode) || !ReadMatrix(stream, b.matrix)) return false;
            b.imageId = static_cast<uint32_t>(id);
            fill = geometry::FillStyle(b);
            return true;
        }
        // Any kind other than the three stored ones, None included, yields an empty fill and
        // success; a None fill carries no further bytes.
        default:
            log::Warn("Empty fill style!");
            fill = geometry::FillStyle();
            return true;
    }
}

// The stroke's fill comes first, through WriteFillStyle. Then come width, screenSpace, miter
// limit, the caps, the join and the dash fields, in the order ReadStrokeStyle reads them.
void WriteStrokeStyle(Stream& stream, const geometry::StrokeStyle& stroke) {
    WriteFillStyle(stream, stroke.fill);
    stream.WriteFloat(stroke.width);
    stream.WriteBool(stroke.screenSpace);
    stream.WriteFloat(stroke.miterLimit);
    stream.WriteInt32(ToBits(stroke.startCap));
    stream.WriteInt32(ToBits(stroke.endCap));
    stream.WriteInt32(ToBits(stroke.join));
    stream.WriteFloat(stroke.dash.dashOffset);
    stream.WriteFloat(stroke.dash.dashScale);
    stream.WriteInt32(stroke.dash.dashPattern);
}

bool ReadStrokeStyle(Stream& stream, geometry::StrokeStyle& stroke) {
    geometry::StrokeStyle s;
    // The comma expression assigns stroke only when every read has succeeded, so a failure leaves
    // it as it was. screenSpace must come back as exactly 1 byte.
    return ReadFillStyle(stream, s.fill) && ReadF(stream, s.width) && stream.ReadBool(s.screenSpace) == 1 &&
           ReadF(stream, s.miterLimit) && ReadEnum(stream, s.startCap) && ReadEnum(stream, s.endCap) &&
           ReadEnum(stream, s.join) && ReadF(stream, s.dash.dashOffset) && ReadF(stream, s.dash.dashScale) &&
           ReadI(stream, s.dash.dashPattern) && (stroke = std::move(s), true);
}

// Three sections: fill styles, stroke styles, then contours. The style indices in each contour are
// those of the source shape's lists.
void WriteShapeDef(Stream& stream, const geometry::Shape2D& shape) {
    stream.WriteInt32(static_cast<int32_t>(shape.GetFillStyles().size()));
    for (const geometry::FillStyle& fill : shape.GetFillStyles()) WriteFillStyle(stream, fill);
    stream.WriteInt32(static_cast<int32_t>(shape.GetStrokeStyles().size()));
    for (const geometry::StrokeStyle& stroke : shape.GetStrokeStyles()) WriteStrokeStyle(stream, stroke);
    stream.WriteInt32(static_cast<int32_t>(shape.GetContours().size()));
    for (const geometry::Contour& c : shape.GetContours()) {
        stream.WriteInt32(static_cast<int32_t>(c.verbs.size()));
        // Verbs are written as raw bytes, one per verb in the count, which the reader mirrors with
        // an element size of 1.
        stream.Write(c.verbs.data(), static_cast<int32_t>(c.verbs.size()));
        stream.WriteInt32(static_cast<int32_t>(c.points.size()));
        for (const glm::dvec2& p : c.points) {
            // Points narrow from double to float here, so a round trip keeps only float precision.
            stream.WriteFloat(static_cast<float>(p.x));
            stream.WriteFloat(static_cast<float>(p.y));
        }
        stream.WriteInt32(static_cast<int32_t>(c.strokeStyle));
        stream.WriteInt32(static_cast<int32_t>(c.fillStyle));
        stream.WriteInt32(static_cast<int32_t>(c.tag));
        stream.WriteBool(c.closed);
    }
}

std::unique_ptr<geometry::Shape2D> ReadShapeDef(Stream& stream) {
    auto shape = geometry::Shape2D::Create();
    // Equal styles are shared in the shape's lists, so each written index is mapped to the slot
    // its style ended up in; index 0 stays "none".
    int32_t fillCount = 0;
    // Each style is at least its 4-byte kind, hence the element size of 4.
    if (!ReadCount(stream, 4, fillCount, "fill style")) return nullptr;
    std::vector<uint32_t> fillMap{0};
    for (int32_t i = 0; i < fillCount; ++i) {
        geometry::FillStyle fill;
        if (!ReadFillStyle(stream, fill)) return nullptr;
        // SetStyle returns the slot the fill landed in, and fillMap[i + 1] records it for written
        // index i + 1.
        fillMap.push_back(shape->SetStyle(fill));
    }
    int32_t strokeCount = 0;
    if (!ReadCount(stream, 4, strokeCount, "stroke style")) return nullptr;
    std::vector<geometry::StrokeStyle> strokes;
    std::vector<uint32_t> strokeMap{0};
    for (int32_t i = 0; i < strokeCount; ++i) {
        geometry::StrokeStyle stroke;
        if (!ReadStrokeStyle(stream, stroke)) return nullptr;
        shape->SetStrokeStyle(stroke);
        // The stroke's slot is read from the strokeStyle field of the shape's last contour after
        // SetStrokeStyle; strokeMap[i + 1] keeps it.
        strokeMap.push_back(shape->GetContours().back().strokeStyle);
    }
    int32_t contourCount = 0;
    if (!ReadCount(stream, 4, contourCount, "contour")) return nullptr;
    for (int32_t i = 0; i < contourCount; ++i) {
        int32_t verbCount = 0;
        if (!ReadCount(stream, 1, verbCount, "verb")) return nullptr;
        std::vector<geometry::PathVerb> verbs(static_cast<size_t>(verbCount), geometry::PathVerb{});
        if (verbCount > 0 && stream.Read(verbs.data(), verbCount) != verbCount) return nullptr;
        int32_t pointCount = 0;
        // Two floats per point, 8 bytes.
        if (!ReadCount(stream, 8, pointCount, "point")) return nullptr;
        std::vector<glm::dvec2> points(static_cast<size_t>(pointCount));
        for (glm::dvec2& p : points) {
            float xy[2];
            if (!ReadFloats(stream, xy, 2)) return nullptr;
            p = glm::dvec2(xy[0], xy[1]);
        }
        int32_t line = 0, fill = 0, tag = 0;
        bool closed = false;
        if (!ReadI(stream, line) || !ReadI(stream, fill) || !ReadI(stream, tag) || stream.ReadBool(closed) != 1) {
            return nullptr;
        }
        uint64_t entries = 0;
        // Every verb must be a known kind (VerbEntryCount gives 0 otherwise), and the entries the
        // verbs consume must add up to the point count. Verbs needing 1, 1 and 2 entries need
        // exactly 4 points.
        for (geometry::PathVerb verb : verbs) {
            const uint32_t n = geometry::VerbEntryCount(verb);
            if (n == 0) {
                log::Error("ReadShapeDef: contour %d holds the unknown path verb %d", i, ToBits(verb));
                return nullptr;
            }
            entries += n;
        }
        // Style indices run from 0 to the number of styles read, because 0 is "none" and written
        // index k is the k-th style. With 2 fill styles, a contour fill of 3 is refused.
        if (entries != points.size() || line < 0 || static_cast<size_t>(line) >= strokeMap.size() || fill < 0 ||
            static_cast<size_t>(fill) >= fillMap.size()) {
            log::Error("ReadShapeDef: contour %d does not match its verbs or style lists", i);
            return nullptr;
        }
        // The contour is built only after all checks pass, so a refused contour is never added to
        // the shape.
        geometry::Contour c;
        c.verbs = verbs;
        c.points = points;
        c.strokeStyle = strokeMap[static_cast<size_t>(line)];
        c.fillStyle = fillMap[static_cast<size_t>(fill)];
        c.tag = static_cast<uint32_t>(tag);
        c.closed = closed;
        shape->AddContour(c);
    }
    return shape;
}

// Vertex type, vertex count, index width flag and index count, then the vertex bytes and the index
// bytes, each preceded by its own length.
void WriteMeshData(Stream& stream, const geometry::MeshData& mesh) {
    stream.WriteInt32(static_cast<int32_t>(mesh.GetVertexType()));
    stream.WriteInt32(mesh.GetVertexCount());
    stream.WriteInt32(mesh.Uses32BitIndices() ? 1 : 0);
    stream.WriteInt32(mesh.GetIndexCount());
    const auto& vertices = mesh.GetVertexBytes();
    stream.WriteInt32(static_cast<int32_t>(vertices.size()));
    stream.Write(vertices.data(), static_cast<int32_t>(vertices.size()));
    const auto& indices = mesh.GetIndexBytes();
    stream.WriteInt32(static_cast<int32_t>(indices.size()));
    stream.Write(indices.data(), static_cast<int32_t>(indices.size()));
}

std::optional<geometry::MeshData> ReadMeshData(Stream& stream) {
    int32_t type = 0, vertexCount = 0, wide = 0, indexCount = 0;
    if (!ReadI(stream, type) || !ReadI(stream, vertexCount) || !ReadI(stream, wide) || !ReadI(stream, indexCount)) {
        return std::nullopt;
    }
    // Any stored number converts; an unknown one has stride 0 and is refused below.
    const auto vertexType = static_cast<geometry::VertexType>(type);
    const int32_t stride = geometry::GetVertexStride(vertexType);
    // A nonzero flag means 4-byte indices; zero means 2-byte.
    const int32_t indexSize = wide != 0 ? 4 : 2;
    // Both counts are checked against the bytes left before MeshData allocates anything for them.
    // Each is compared on its own, and the byte sections that follow are checked again exactly.
    const int64_t left = BytesRemaining(stream);
    if (stride == 0 || vertexCount < 0 || indexCount < 0 || int64_t{vertexCount} * stride > left ||
        int64_t{indexCount} * indexSize > left) {
        log::Error("ReadMeshData: a mesh of type %d with %d vertices and %d indices does not fit the stream", type,
                   vertexCount, indexCount);
        return std::nullopt;
    }
    geometry::MeshData mesh(vertexType, vertexCount, indexCount, wide != 0);
    int32_t vertexBytes = 0;
    if (!ReadCount(stream, 1, vertexBytes, "vertex byte")) return std::nullopt;
    // The stored byte count must equal the size MeshData allocated for vertexCount vertices of
    // this type; 3 vertices of a 12-byte stride, for example, need exactly 36.
    if (vertexBytes != static_cast<int32_t>(mesh.GetVertexBytes().size()) ||
        (vertexBytes > 0 && stream.Read(mesh.GetVertexBytes().data(), vertexBytes) != vertexBytes)) {
        log::Error("ReadMeshData: %d vertex bytes for %d vertices of %d bytes", vertexBytes, vertexCount, stride);
        return std::nullopt;
    }
    int32_t indexBytes = 0;
    if (!ReadCount(stream, 1, indexBytes, "index byte")) return std::nullopt;
    if (indexBytes != static_cast<int32_t>(mesh.GetIndexBytes().size()) ||
        (indexBytes > 0 && stream.Read(mesh.GetIndexBytes().data(), indexBytes) != indexBytes)) {
        log::Error("ReadMeshData: %d index bytes for %d indices", indexBytes, indexCount);
        return std::nullopt;
    }
    // Every index must name an existing vertex, so with 3 vertices an index of 3 is refused. A
    // mesh with no indices passes this loop.
    for (int32_t i = 0; i < indexCount; ++i) {
        if (mesh.GetIndex(i) >= static_cast<uint32_t>(vertexCount)) {
            log::Error("ReadMeshData: index %d refers to vertex %d of %d", i, mesh.GetIndex(i), vertexCount);
            return std::nullopt;
        }
    }
    return mesh;
}

// For each key: the key, the element count, and the values as raw int32 bytes.
void WriteKeyedIntLists(Stream& stream, const KeyedIntLists& lists) {
    stream.WriteInt32(static_cast<int32_t>(lists.size()));
    for (const auto& [key, values] : lists) {
        stream.WriteInt32(key);
        stream.WriteInt32(static_cast<int32_t>(values.size()));
        stream.Write(values.data(), static_cast<int32_t>(values.size() * sizeof(int32_t)));
    }
}

bool ReadKeyedIntLists(Stream& stream, std::unordered_map<int32_t, std::vector<int32_t>>& lists) {
    int32_t entries = 0;
    // An entry is at least its key and its count, 8 bytes.
    if (!ReadCount(stream, 8, entries, "keyed list")) return false;
    for (int32_t i = 0; i < entries; ++i) {
        int32_t key = 0, count = 0;
        if (!ReadI(stream, key) || !ReadCount(stream, 4, count, "list element")) return false;
        std::vector<int32_t> values(static_cast<size_t>(count));
        const int32_t bytes = count * 4;
        if (bytes > 0 && stream.Read(values.data(), bytes) != bytes) return false;
        // try_emplace keeps the first list when a key repeats in the stream, and it leaves keys
        // already present in lists as they were.
        lists.try_emplace(key, std::move(values));
    }
    return true;
}

}  // namespace talvo::xvg::test
