/*
 * Holds the API-independent half of the back-end objects: vertex attribute offsets, texture region
 * checks and buffer sizing. Each public method checks its arguments, logs and returns on bad ones,
 * and only then calls the virtual hook a back end supplies (WriteRegion, CreateStorage,
 * ResizeStorage, WriteStorage), so hooks only ever see checked ranges.
 */
#include "render/backend/RenderBackend.h"

#include "foundation/log/Log.h"

namespace talvo::render {

// Sums the sizes of the attributes before `index`; the bounds clamp it, so an index of
// attributeCount or more gives the whole stride (as GetStride uses) and 0 or less gives 0.
int32_t VertexLayout::GetAttributeOffset(int32_t index) const {
    int32_t offset = 0;
    for (int32_t i = 0; i < index && i < attributeCount && i < kMaxVertexAttributes; ++i) {
        offset += VertexAttributeSize(attributes[i].type);
    }
    return offset;
}

TextureObject::TextureObject(int32_t width, int32_t height, TextureFormat format, TextureFilter filter,
                             bool mipmapped)
    : width_(width), height_(height), format_(format), filter_(CheckedFilter(filter)), mipmapped_(mipmapped) {
    if (!IsKnownFormat(format)) {
        log::Error("TextureObject: Unknown format %d", static_cast<int32_t>(format));
    }
}

void TextureObject::UpdateRegion(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels) {
    // Empty regions and textures without a native texture return silently; only an out-of-range
    // region is logged.
    if (GetNativeTexture() == 0 || pixels == nullptr || width <= 0 || height <= 0) {
        return;
    }
    // Widened to 64 bits so that, e.g., x = 2,000,000,000 plus width 500,000,000 cannot wrap
    // around and pass the check.
    if (x < 0 || y < 0 || int64_t{x} + width > width_ || int64_t{y} + height > height_) {
        log::Error("TextureObject::UpdateRegion: region %s outside the texture of %d x %d",
                   Rect2i(x, y, width, height), width_, height_);
        return;
    }
    WriteRegion(x, y, width, height, pixels);
}

void BufferObject::Allocate(int32_t size, bool dynamic) {
    if (size < 0) {
        log::Error("BufferObject::Allocate: invalid size %d", size);
        return;
    }
    const bool created = CreateStorage(size, dynamic);
    // A failed creation leaves size 0 and not dynamic, so GetSize never reports storage that does
    // not exist.
    size_ = created ? size : 0;
    dynamic_ = created && dynamic;
}

bool BufferObject::Grow(int32_t size) { return Resize("grow", size, size > size_); }

bool BufferObject::Shrink(int32_t size) { return Resize("shrink", size, size < size_); }

bool BufferObject::Resize(const char* verb, int32_t size, bool needed) {
    // A negative size is refused only when a resize is needed: Shrink(-1) is refused, while
    // Grow(-1) is not needed and succeeds doing nothing.
    if (!HasStorage() || (needed && size < 0)) {
        log::Error("BufferObject: no storage to %s to %d bytes", verb, size);
        return false;
    }
    if (!needed) return true;
    if (!ResizeStorage(size)) return false;
    // Set only after ResizeStorage succeeds, so a failure keeps the old storage and its size in
    // agreement.
    size_ = size;
    return true;
}

void BufferObject::Update(int32_t offset, int32_t length, const void* bytes) {
    if (length <= 0 || bytes == nullptr || !HasStorage()) {
        return;
    }
    if (offset < 0 || int64_t{offset} + length > size_) {
        log::Error("BufferObject::Update: range of %d bytes at %d outside the buffer of %d bytes", length, offset,
                   size_);
        return;
    }
    WriteStorage(offset, length, bytes);
}

}  // namespace talvo::render
