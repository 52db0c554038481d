#include "render/gl/StreamBuilder.h"

#include <algorithm>
#include <cstring>

#include "render/gl/BufferObjectGL.h"

namespace talvo::render {
namespace {

constexpr int32_t kUnitBytes = 16;
// Source vertices a draw's indices may spread over (read back as one range).
constexpr int32_t kMaxSourceVertices = 64;
// At most 16 vertex attributes, each of at most 16 bytes.
constexpr int32_t kMaxCarriedBytes = 16 * kUnitBytes;

bool SameSource(const StreamSource& a, const StreamSource& b) {
    return a.vertices == b.vertices && a.vertexBase == b.vertexBase && a.indices == b.indices &&
           a.indexOffset == b.indexOffset && a.uses32BitIndices == b.uses32BitIndices && a.count == b.count;
}

// Copies up to 16 bytes of a block from `offset`, zeroes past its end.
void CopyUnit(uint8_t* to, StreamBlock block, int32_t offset) {
    const int32_t available = block.bytes != nullptr ? std::clamp(block.size - offset, 0, kUnitBytes) : 0;
    if (available > 0) std::memcpy(to, block.bytes + offset, static_cast<size_t>(available));
    std::memset(to + available, 0, static_cast<size_t>(kUnitBytes - available));
}

}  // namespace

void StreamBuilder::Begin(const VertexLayout& layout, const StreamedLayout& streamed) {
    layout_ = layout;
    streamed_ = streamed;
    sourceStride_ = layout.GetStride();
    restOffset_ = layout.attributeCount > 1 ? layout.GetAttributeOffset(1) : sourceStride_;
    stride_ = kUnitBytes + (sourceStride_ - restOffset_) +
              kUnitBytes * (static_cast<int32_t>(streamed.memberOffsets.size()) + streamed.fragmentUnits) +
              (streamed.carriesTextureUnit ? 4 : 0);
    vertices_.clear();
    indices_.clear();
}

int32_t StreamBuilder::GetSourceAttributeOffset(int32_t index) const {
    return kUnitBytes + layout_.GetAttributeOffset(index) - restOffset_;
}

int32_t StreamBuilder::GetMemberOffset(int32_t member) const {
    return kUnitBytes + (sourceStride_ - restOffset_) + kUnitBytes * member;
}

int32_t StreamBuilder::GetFragmentUnitOffset(int32_t unit) const {
    return GetMemberOffset(static_cast<int32_t>(streamed_.memberOffsets.size()) + unit);
}

int32_t StreamBuilder::GetTextureUnitOffset() const { return GetFragmentUnitOffset(streamed_.fragmentUnits); }

bool StreamBuilder::ReadShape(const StreamSource& source, Shape& shape) const {
    if (source.vertices == nullptr || source.vertices->IsDynamic() || source.count <= 0 ||
        source.count > kMaxDrawCount || source.count % 3 != 0 || sourceStride_ <= 0) {
        return false;
    }
    // The draw's indices, then the range of vertices they reach, read in one piece.
    uint32_t indices[kMaxDrawCount] = {};
    if (source.indices != nullptr) {
        if (source.indices->IsDynamic() || source.indexOffset < 0 || source.indexOffset > INT32_MAX) return false;
        const int32_t width = source.uses32BitIndices ? 4 : 2;
        uint8_t bytes[kMaxDrawCount * 4];
        if (!source.indices->ReadBack(static_cast<int32_t>(source.indexOffset), width * source.count, bytes)) return false;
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
        for (int32_t i = 0; i < source.count; ++i) indices[i] = static_cast<uint32_t>(i);
    }
    const uint32_t low = *std::min_element(indices, indices + source.count);
    const uint32_t high = *std::max_element(indices, indices + source.count);
    if (high - low >= static_cast<uint32_t>(kMaxSourceVertices)) return false;
    const int64_t begin = source.vertexBase + static_cast<int64_t>(low) * sourceStride_;
    const auto count = static_cast<int32_t>(high - low + 1);
    if (begin < 0 || begin > INT32_MAX) return false;
    std::vector<uint8_t> range(static_cast<size_t>(count * sourceStride_));
    if (!source.vertices->ReadBack(static_cast<int32_t>(begin), count * sourceStride_, range.data())) return false;
    // Only the vertices the indices name, in order of first use.
    uint32_t distinct[kMaxDrawCount] = {};
    shape.vertexCount = 0;
    shape.vertices.clear();
    for (int32_t i = 0; i < source.count; ++i) {
        const uint32_t index = indices[i] - low;
        int32_t at = 0;
        while (at < shape.vertexCount && distinct[at] != index) ++at;
        if (at == shape.vertexCount) {
            distinct[shape.vertexCount++] = index;
            const uint8_t* vertex = range.data() + static_cast<size_t>(index) * static_cast<size_t>(sourceStride_);
            shape.vertices.insert(shape.vertices.end(), vertex, vertex + sourceStride_);
        }
        shape.indices[i] = static_cast<uint8_t>(at);
    }
    shape.source = source;
    shape.sourceStride = sourceStride_;
    shape.vertexSerial = source.vertices->GetSerial();
    shape.indexSerial = source.indices != nullptr ? source.indices->GetSerial() : 0;
    shape.vertexBegin = begin;
    shape.vertexBytes = static_cast<int64_t>(count) * sourceStride_;
    shape.vertexWrites = source.vertices->GetWriteCount();
    shape.indexWrites = source.indices != nullptr ? source.indices->GetWriteCount() : 0;
    return true;
}

bool StreamBuilder::IsCurrent(Shape& shape, const StreamSource& source, int32_t sourceStride) {
    if (!SameSource(shape.source, source) || shape.sourceStride != sourceStride ||
        shape.vertexSerial != source.vertices->GetSerial() ||
        shape.indexSerial != (source.indices != nullptr ? source.indices->GetSerial() : 0)) {
        return false;
    }
    // Writes elsewhere in the buffers (other meshes of a shared buffer) leave the copy current.
    const int64_t indexBytes = static_cast<int64_t>(source.count) * (source.uses32BitIndices ? 4 : 2);
    if (!source.vertices->UnchangedSince(shape.vertexWrites, shape.vertexBegin, shape.vertexBytes) ||
        (source.indices != nullptr && !source.indices->UnchangedSince(shape.indexWrites, source.indexOffset, indexBytes))) {
        return false;
    }
    shape.vertexWrites = source.vertices->GetWriteCount();
    shape.indexWrites = source.indices != nullptr ? source.indices->GetWriteCount() : 0;
    return true;
}

size_t StreamBuilder::SourceKeyHash::operator()(const SourceKey& key) const {
    // Each field through a full 64-bit mix: offsets differ in a few middle bits only.
    auto mix = [](uint64_t x) {
        x += 0x9e3779b97f4a7c15ull;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    };
    uint64_t seed = mix(key.vertexSerial);
    for (const uint64_t value : {key.indexSerial, static_cast<uint64_t>(key.vertexBase), static_cast<uint64_t>(key.indexOffset),
                                 static_cast<uint64_t>(key.count) << 1 | (key.uses32BitIndices ? 1u : 0u)}) {
        seed = mix(seed ^ value);
    }
    return static_cast<size_t>(seed);
}

const StreamBuilder::Shape* StreamBuilder::FindShape(const StreamSource& source) {
    if (source.vertices == nullptr) return nullptr;
    const SourceKey key{source.vertices->GetSerial(), source.indices != nullptr ? source.indices->GetSerial() : 0,
                        source.vertexBase, source.indexOffset, source.count, source.uses32BitIndices};
    size_t at = shapes_.size();
    if (nextShape_ < shapes_.size() && shapes_[nextShape_].key == key) {
        at = nextShape_;
    } else if (const auto found = shapeIndex_.find(key); found != shapeIndex_.end()) {
        at = found->second;
    }
    if (at < shapes_.size() && IsCurrent(shapes_[at], source, sourceStride_)) {
        nextShape_ = at + 1;
        return &shapes_[at];
    }
    Shape shape;
    ++reads_;
    if (!ReadShape(source, shape)) return nullptr;
    shape.key = key;
    if (at < shapes_.size()) {
        shapes_[at] = std::move(shape);
        nextShape_ = at + 1;
        return &shapes_[at];
    }
    if (shapes_.size() >= kMaxShapes) {
        shapes_.clear();
        shapeIndex_.clear();
    }
    shapeIndex_.emplace(key, shapes_.size());
    shapes_.push_back(std::move(shape));
    nextShape_ = shapes_.size();
    return &shapes_.back();
}

bool StreamBuilder::Append(const StreamSource& source, StreamBlock vertexBlock, StreamBlock fragmentBlock,
                           int32_t textureUnit) {
    const size_t carriedUnits = streamed_.memberOffsets.size() + static_cast<size_t>(streamed_.fragmentUnits);
    if (vertexBlock.bytes == nullptr || vertexBlock.size < streamed_.matrixOffset + 64 ||
        carriedUnits * kUnitBytes + sizeof(int32_t) > static_cast<size_t>(kMaxCarriedBytes)) {
        return false;
    }
    const Shape* shape = FindShape(source);
    if (shape == nullptr) return false;
    float matrix[16];
    std::memcpy(matrix, vertexBlock.bytes + streamed_.matrixOffset, sizeof(matrix));
    const size_t first = vertices_.size() / static_cast<size_t>(stride_);
    vertices_.resize(vertices_.size() + static_cast<size_t>(shape->vertexCount) * static_cast<size_t>(stride_));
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
    for (int32_t v = 0; v < shape->vertexCount; ++v, out += stride_) {
        const uint8_t* vertex = shape->vertices.data() + static_cast<size_t>(v) * static_cast<size_t>(sourceStride_);
        float position[2];
        std::memcpy(position, vertex, sizeof(position));
        // The matrix times (x, y, 0, 1), columns in the block's order, as the shader would place it.
        float clip[4];
        for (int32_t row = 0; row < 4; ++row) {
            clip[row] = matrix[row] * position[0] + matrix[4 + row] * position[1] + matrix[12 + row];
        }
        std::memcpy(out, clip, sizeof(clip));
        if (rest > 0) std::memcpy(out + kUnitBytes, vertex + restOffset_, static_cast<size_t>(rest));
        std::memcpy(out + kUnitBytes + rest, carried, carriedBytes);
    }
    for (int32_t i = 0; i < source.count; ++i) {
        indices_.push_back(static_cast<uint32_t>(first) + shape->indices[i]);
    }
    return true;
}

}  // namespace talvo::render
