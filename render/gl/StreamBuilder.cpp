/*
 * Builds a streamed run's vertex and index arrays on the CPU. Begin fixes the source layout and
 * works out the streamed vertex's stride, and it must be called before any Append. Each Append
 * uses FindSource to read a draw's indices and vertices from its buffers' kept copies. It then
 * transforms each distinct vertex's position by the draw's matrix into clip space and writes the
 * vertex's other attributes and the draw's carried units after it. The draw's indices are rebased
 * onto its first streamed vertex. The Get*Offset methods report where each part sits inside a
 * streamed vertex.
 */
#include "render/gl/StreamBuilder.h"

#include <algorithm>
#include <cstring>

#include "render/gl/BufferObjectGL.h"

namespace talvo::render {
namespace {

// Each carried item (clip position, block member, fragment unit) takes one vec4 attribute.
constexpr int32_t kUnitBytes = 16;
// Source vertices a draw's indices may spread over.
constexpr int32_t kMaxSourceVertices = 64;
// At most 16 vertex attributes, each of at most 16 bytes.
constexpr int32_t kMaxCarriedBytes = 16 * kUnitBytes;

// Copies up to 16 bytes of a block from `offset`, zeroes past its end.
void CopyUnit(uint8_t* to, StreamBlock block, int32_t offset) {
    // The bytes left in the block from `offset`, clipped to [0, 16]; a null block gives 0, so the
    // unit is all zeros. For example, with size 40 and offset 32, 8 bytes are copied and 8 are
    // zeroed.
    const int32_t available = block.bytes != nullptr ? std::clamp(block.size - offset, 0, kUnitBytes) : 0;
    if (available > 0) std::memcpy(to, block.bytes + offset, static_cast<size_t>(available));
    std::memset(to + available, 0, static_cast<size_t>(kUnitBytes - available));
}

}  // namespace

void StreamBuilder::Begin(const VertexLayout& layout, const StreamedLayout& streamed) {
    layout_ = layout;
    streamed_ = streamed;
    sourceStride_ = layout.GetStride();
    // With a single attribute there is nothing after the position, so the rest length (stride
    // minus restOffset) comes out as 0.
    restOffset_ = layout.attributeCount > 1 ? layout.GetAttributeOffset(1) : sourceStride_;
    // Layout: a 16-byte clip position, the source's remaining attributes, 16 bytes per member and
    // per fragment unit, then a 4-byte unit when one is carried. For example, source stride 16
    // with attribute 1 at 8, two members, one fragment unit and a unit: 16 + 8 + 48 + 4 = 76.
    stride_ = kUnitBytes + (sourceStride_ - restOffset_) +
              kUnitBytes * (static_cast<int32_t>(streamed.memberOffsets.size()) + streamed.fragmentUnits) +
              (streamed.carriesTextureUnit ? 4 : 0);
    vertices_.clear();
    indices_.clear();
}

int32_t StreamBuilder::GetSourceAttributeOffset(int32_t index) const {
    // The position slot grows from restOffset bytes to 16, so later attributes shift by the
    // difference. For example, an attribute at 8 with restOffset 8 lands at 16.
    return kUnitBytes + layout_.GetAttributeOffset(index) - restOffset_;
}

int32_t StreamBuilder::GetMemberOffset(int32_t member) const {
    return kUnitBytes + (sourceStride_ - restOffset_) + kUnitBytes * member;
}

int32_t StreamBuilder::GetFragmentUnitOffset(int32_t unit) const {
    return GetMemberOffset(static_cast<int32_t>(streamed_.memberOffsets.size()) + unit);
}

int32_t StreamBuilder::GetTextureUnitOffset() const { return GetFragmentUnitOffset(streamed_.fragmentUnits); }

bool StreamBuilder::FindSource(const StreamSource& source, Source& out) const {
    // Only whole triangles of at most kMaxDrawCount indices are taken, and only when the layout
    // has a stride.
    if (source.vertices == nullptr || source.count <= 0 || source.count > kMaxDrawCount || source.count % 3 != 0 ||
        sourceStride_ <= 0) {
        return false;
    }
    uint32_t indices[kMaxDrawCount] = {};
    if (source.indices != nullptr) {
        const int32_t width = source.uses32BitIndices ? 4 : 2;
        // Null when no kept copy covers all of the draw's index bytes, so nothing is appended.
        const uint8_t* bytes = source.indices->FindKept(source.indexOffset, int64_t{width} * source.count);
        if (bytes == nullptr) return false;
        for (int32_t i = 0; i < source.count; ++i) {
            if (width == 4) {
                std::memcpy(&indices[i], bytes + 4 * i, 4);
            } else {
                uint16_t index = 0;
                std::memcpy(&index, bytes + 2 * i, 2);
                indices[i] = index;
            }
        }
    } else {
        // A draw without indices uses its vertices in order: 0, 1, …, count-1.
        for (int32_t i = 0; i < source.count; ++i) indices[i] = static_cast<uint32_t>(i);
    }
    // The range of vertices the indices reach, held by one copy.
    const uint32_t low = *std::min_element(indices, indices + source.count);
    const uint32_t high = *std::max_element(indices, indices + source.count);
    // `high` is at least `low`, so the unsigned difference cannot wrap; this limits the read range
    // to kMaxSourceVertices vertices.
    if (high - low >= static_cast<uint32_t>(kMaxSourceVertices)) return false;
    const int64_t begin = source.vertexBase + static_cast<int64_t>(low) * sourceStride_;
    const uint8_t* range = source.vertices->FindKept(begin, static_cast<int64_t>(high - low + 1) * sourceStride_);
    if (range == nullptr) return false;
    // Only the vertices the indices name, in order of first use.
    uint32_t distinct[kMaxDrawCount] = {};
    out.vertexCount = 0;
    for (int32_t i = 0; i < source.count; ++i) {
        // Relative to `low`, so it indexes into `range`.
        const uint32_t index = indices[i] - low;
        int32_t at = 0;
        while (at < out.vertexCount && distinct[at] != index) ++at;
        if (at == out.vertexCount) {
            distinct[out.vertexCount] = index;
            out.vertices[out.vertexCount++] = range + static_cast<size_t>(index) * static_cast<size_t>(sourceStride_);
        }
        // Fits in a byte, since at most kMaxDrawCount distinct vertices exist.
        out.indices[i] = static_cast<uint8_t>(at);
    }
    return true;
}

bool StreamBuilder::Append(const StreamSource& source, StreamBlock vertexBlock, StreamBlock fragmentBlock,
                           int32_t textureUnit) {
    const size_t carriedUnits = streamed_.memberOffsets.size() + static_cast<size_t>(streamed_.fragmentUnits);
    // The block must hold the 64-byte matrix, and the carried units plus a 4-byte unit must fit in
    // `carried`, which allows at most 15 units.
    if (vertexBlock.bytes == nullptr || vertexBlock.size < streamed_.matrixOffset + 64 ||
        carriedUnits * kUnitBytes + sizeof(int32_t) > static_cast<size_t>(kMaxCarriedBytes)) {
        return false;
    }
    Source shape;
    if (!FindSource(source, shape)) return false;
    float matrix[16];
    std::memcpy(matrix, vertexBlock.bytes + streamed_.matrixOffset, sizeof(matrix));
    // The number of vertices already streamed, which is this draw's base for its rebased indices.
    const size_t first = vertices_.size() / static_cast<size_t>(stride_);
    vertices_.resize(vertices_.size() + static_cast<size_t>(shape.vertexCount) * static_cast<size_t>(stride_));
    // Taken after the resize, because growing the stream may move its storage.
    uint8_t* out = vertices_.data() + first * static_cast<size_t>(stride_);
    const int32_t rest = sourceStride_ - restOffset_;
    // What every vertex of the draw carries alike, made once: block members, fragment units, unit.
    uint8_t carried[kMaxCarriedBytes];
    uint8_t* tail = carried;
    for (const int32_t offset : streamed_.memberOffsets) {
        CopyUnit(tail, vertexBlock, offset);
        tail += kUnitBytes;
    }
    for (int32_t unit = 0; unit < streamed_.fragmentUnits; ++unit) {
        CopyUnit(tail, fragmentBlock, unit * kUnitBytes);
        tail += kUnitBytes;
    }
    if (streamed_.carriesTextureUnit) {
        std::memcpy(tail, &textureUnit, sizeof(textureUnit));
        tail += sizeof(textureUnit);
    }
    const auto carriedBytes = static_cast<size_t>(tail - carried);
    for (int32_t v = 0; v < shape.vertexCount; ++v, out += stride_) {
        const uint8_t* vertex = shape.vertices[v];
        float position[2];
        std::memcpy(position, vertex, sizeof(position));
        // The matrix times (x, y, 0, 1), columns in the block's order, as the shader would place it.
        float clip[4];
        for (int32_t row = 0; row < 4; ++row) {
            // Column-major with z = 0: columns 0 and 1 scale x and y, and elements 12 to 15 add
            // the translation column. For example, an identity matrix with (tx, ty) in 12 and 13
            // gives (x+tx, y+ty, 0, 1).
            clip[row] = matrix[row] * position[0] + matrix[4 + row] * position[1] + matrix[12 + row];
        }
        std::memcpy(out, clip, sizeof(clip));
        if (rest > 0) std::memcpy(out + kUnitBytes, vertex + restOffset_, static_cast<size_t>(rest));
        // The same carried bytes follow every vertex of the draw.
        std::memcpy(out + kUnitBytes + rest, carried, carriedBytes);
    }
    for (int32_t i = 0; i < source.count; ++i) {
        // Offsets each draw-local index by the draw's first streamed vertex.
        indices_.push_back(static_cast<uint32_t>(first) + shape.indices[i]);
    }
    return true;
}

}  // namespace talvo::render
