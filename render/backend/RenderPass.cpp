/*
 * Records drawing into the pass's byte stream: each setter fills a fixed-size record from
 * PassRecords.h and Append copies it in. Uniform blocks are uploaded while recording, and only
 * their reference goes into the stream. Reserve doubles the storage as needed, and the first Clear
 * is held aside as the pending clear rather than recorded. Discard resets the stream, the pending
 * clear, the uniform buffer's open block and the reuse cache together, so no reference from an
 * earlier recording is handed out again.
 */
#include "render/backend/RenderPass.h"

#include <algorithm>

#include "render/backend/RenderBackend.h"

namespace talvo::render {
namespace {

// Bytes of the first allocation; the capacity starts at 0.
constexpr size_t kInitialCapacity = 1024;

}  // namespace

RenderPass::RenderPass(RenderBackend& backend, IFramebuffer* framebuffer)
    : framebuffer_(framebuffer), uniformBuffer_(backend.CreateUniformBuffer()) {}

RenderPass::~RenderPass() = default;

void RenderPass::Reserve(size_t recordSize) {
    // Growing when the record would end exactly at the capacity keeps one byte spare, as the
    // stream's users expect; the doubling keeps steady frames free of allocations.
    if (size_ + recordSize < capacity_) {
        return;
    }
    // E.g. capacity 0 and a 48-byte record give 1024; at size 1000 a 24-byte record reaches 1024
    // and so doubles it to 2048. The loop covers records larger than one doubling.
    size_t capacity = std::max(capacity_ * 2, kInitialCapacity);
    while (size_ + recordSize >= capacity) {
        capacity *= 2;
    }
    auto data = std::make_unique<uint8_t[]>(capacity);
    // The stream has no allocation before its first growth, so there is nothing to copy while it
    // is empty.
    if (size_ > 0) {
        std::memcpy(data.get(), data_.get(), size_);
    }
    data_ = std::move(data);
    capacity_ = capacity;
}

void RenderPass::AppendUniforms(records::Opcode opcode, const void* bytes, int32_t size) {
    records::UniformsRecord record;
    record.opcode = opcode;
    // Vertex uniforms use stage 0 and pixel uniforms stage 1, the indices of lastBlocks_.
    record.reference = UploadUniforms(opcode == records::Opcode::VertexUniforms ? 0 : 1, bytes, size);
    Append(record);
}

uint32_t RenderPass::UploadUniforms(int32_t stage, const void* bytes, int32_t size) {
    // A block equal to the last one of its stage is referenced again rather than uploaded twice:
    // drawing sets the same colour transform or fill colour for run after run of draws.
    LastBlock& last = lastBlocks_[stage];
    const auto* data = static_cast<const uint8_t*>(bytes);
    // Reuse needs a live previous reference, a non-empty non-null block and equal length and
    // bytes; an empty or null block is always uploaded.
    if (last.reference != 0 && size > 0 && data != nullptr && last.bytes.size() == static_cast<size_t>(size) &&
        std::memcmp(last.bytes.data(), data, last.bytes.size()) == 0) {
        return last.reference;
    }
    // A failed upload stores 0, which turns reuse off until the next successful upload.
    last.reference = uniformBuffer_->Upload(bytes, size);
    if (last.reference != 0 && data != nullptr) {
        // Keeps the bytes so the stage's next block can be compared with them.
        last.bytes.assign(data, data + size);
    }
    return last.reference;
}

void RenderPass::SetUniforms(const void* vertexBytes, int32_t vertexSize, const void* pixelBytes, int32_t pixelSize) {
    // Two records, the vertex one ahead of the pixel one.
    SetVertexUniforms(vertexBytes, vertexSize);
    SetPixelUniforms(pixelBytes, pixelSize);
}

void RenderPass::SetVertexUniforms(const void* bytes, int32_t size) { AppendUniforms(records::Opcode::VertexUniforms, bytes, size); }

void RenderPass::SetPixelUniforms(const void* bytes, int32_t size) { AppendUniforms(records::Opcode::PixelUniforms, bytes, size); }

void RenderPass::SetTexture(TextureObject* texture) {
    records::TextureRecord record;
    record.texture = texture;
    Append(record);
}

void RenderPass::SetTextureAtSlot(TextureObject* texture, int32_t slot) {
    records::TextureAtSlotRecord record;
    record.slot = slot;
    record.texture = texture;
    Append(record);
}

void RenderPass::SetTextureAtSlot(TextureObject* texture, int32_t slot, TextureWrap wrap) {
    records::TextureAtSlotRecord record;
    // Stored one above the enum value; the overload without a wrap leaves this field at the
    // record's default.
    record.wrap = static_cast<uint8_t>(static_cast<int32_t>(wrap) + 1);
    record.slot = slot;
    record.texture = texture;
    Append(record);
}

void RenderPass::AppendRect(records::Opcode opcode, int32_t x, int32_t y, int32_t width, int32_t height) {
    records::RectRecord record;
    record.opcode = opcode;
    record.x = x;
    record.y = y;
    record.width = width;
    record.height = height;
    Append(record);
}

void RenderPass::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    AppendRect(records::Opcode::Viewport, x, y, width, height);
}

void RenderPass::SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    AppendRect(records::Opcode::Scissor, x, y, width, height);
}

void RenderPass::CopyTarget(IFramebuffer* destination, int32_t x, int32_t y, int32_t width, int32_t height) {
    records::CopyTargetRecord record;
    record.destination = destination;
    record.x = x;
    record.y = y;
    record.width = width;
    record.height = height;
    Append(record);
}

void RenderPass::SetWireframe(bool wireframe) {
    records::WireframeRecord record;
    // Stored as a byte of 1 or 0 in the record.
    record.wireframe = wireframe ? 1 : 0;
    Append(record);
}

void RenderPass::SetPipeline(RenderPipelineState* pipeline, const PipelineStateBlock& state) {
    records::PipelineRecord record;
    record.pipeline = pipeline;
    record.state = state;
    Append(record);
}

void RenderPass::SetVertexBuffer(BufferObject* buffer, int32_t offset) {
    records::VertexBufferRecord record;
    record.offset = offset;
    record.buffer = buffer;
    Append(record);
}

void RenderPass::SetIndexBuffer(BufferObject* buffer, int32_t offset, bool uses32BitIndices) {
    records::IndexBufferRecord record;
    record.uses32BitIndices = uses32BitIndices ? 1 : 0;
    record.offset = offset;
    record.buffer = buffer;
    Append(record);
}

void RenderPass::Draw(PrimitiveKind primitive, int32_t firstVertex, int32_t vertexCount) {
    records::DrawRecord record;
    record.primitive = static_cast<uint8_t>(primitive);
    record.firstVertex = firstVertex;
    record.vertexCount = vertexCount;
    Append(record);
}

void RenderPass::DrawIndexed(PrimitiveKind primitive, int32_t baseVertex, int32_t firstIndex, int32_t indexCount) {
    records::DrawIndexedRecord record;
    record.primitive = static_cast<uint8_t>(primitive);
    record.baseVertex = baseVertex;
    record.firstIndex = firstIndex;
    record.indexCount = indexCount;
    Append(record);
}

void RenderPass::DrawMeshRange(BufferObject* vertexBuffer, int32_t vertexOffset, BufferObject* indexBuffer,
                               int32_t indexOffset, bool uses32BitIndices, PrimitiveKind primitive,
                               int32_t baseVertex, int32_t firstIndex, int32_t indexCount) {
    // Appends three records in this order, so the indexed draw reads the buffers just set.
    SetVertexBuffer(vertexBuffer, vertexOffset);
    SetIndexBuffer(indexBuffer, indexOffset, uses32BitIndices);
    DrawIndexed(primitive, baseVertex, firstIndex, indexCount);
}

void RenderPass::Clear(const float color[4], ClearFlag flags, uint8_t stencil) {
    records::ClearBlock clear;
    std::copy(color, color + 4, clear.color);
    clear.flags = flags;
    clear.stencil = stencil;
    // E.g. Clear(A), a draw, Clear(B) gives pending clear A and a stream of the draw record
    // followed by a clear record B.
    if (!hasPendingClear_) {
        pendingClear_ = clear;
        hasPendingClear_ = true;
        return;
    }
    records::ClearRecord record;
    record.clear = clear;
    Append(record);
}

void RenderPass::Discard() {
    // The allocation and capacity stay, so the next recording reuses the memory.
    size_ = 0;
    hasPendingClear_ = false;
    uniformBuffer_->Reset();
    // Zeroed references stop UploadUniforms from returning a block of the reset buffer.
    for (LastBlock& last : lastBlocks_) last.reference = 0;
}

}  // namespace talvo::render
