#pragma once
// The recording of one render context's drawing: a growable byte stream of records (PassRecords.h)
// plus a pending clear. Recording never touches the GPU; the back end replays and empties the pass
// once per submission. Records carry raw pointers: the objects they name must live until then.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "render/backend/BackendTypes.h"
#include "render/backend/PassRecords.h"

namespace talvo::render {

class RenderBackend;
class IFramebuffer;
class UniformBuffer;

class RenderPass : NonCopyable {
public:
    // Keeps the framebuffer (owned elsewhere) and takes a uniform buffer from the back end.
    RenderPass(RenderBackend& backend, IFramebuffer* framebuffer);
    ~RenderPass();

    IFramebuffer* GetFramebuffer() const { return framebuffer_; }
    UniformBuffer& GetUniformBuffer() { return *uniformBuffer_; }

    // Uploads the blocks and appends the vertex then the pixel uniform record. A block equal to the
    // stage's previous one in this recording is not uploaded again; its record names the same block.
    void SetUniforms(const void* vertexBytes, int32_t vertexSize, const void* pixelBytes, int32_t pixelSize);
    void SetVertexUniforms(const void* bytes, int32_t size);
    void SetPixelUniforms(const void* bytes, int32_t size);
    void SetTexture(TextureObject* texture);
    void SetTextureAtSlot(TextureObject* texture, int32_t slot);
    // The texture sampled with `wrap` by the following draws, whatever its own mode.
    void SetTextureAtSlot(TextureObject* texture, int32_t slot, TextureWrap wrap);
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetWireframe(bool wireframe);
    void SetPipeline(RenderPipelineState* pipeline, const PipelineStateBlock& state);
    void SetVertexBuffer(BufferObject* buffer, int32_t offset);
    void SetIndexBuffer(BufferObject* buffer, int32_t offset, bool uses32BitIndices);
    void Draw(PrimitiveKind primitive, int32_t firstVertex, int32_t vertexCount);
    void DrawIndexed(PrimitiveKind primitive, int32_t baseVertex, int32_t firstIndex, int32_t indexCount);
    // Vertex buffer, index buffer and indexed draw of one mesh range.
    void DrawMeshRange(BufferObject* vertexBuffer, int32_t vertexOffset, BufferObject* indexBuffer,
                       int32_t indexOffset, bool uses32BitIndices, PrimitiveKind primitive, int32_t baseVertex,
                       int32_t firstIndex, int32_t indexCount);
    // The first clear after a submission becomes the pending clear, which runs ahead of every
    // record; later ones are clear records at their place in the stream.
    void Clear(const float color[4], ClearFlag flags, uint8_t stencil);
    // Copies `rect` of this pass's target, as drawn up to here, to the origin of `destination`'s
    // colour target, for draws further on to read.
    void CopyTarget(IFramebuffer* destination, int32_t x, int32_t y, int32_t width, int32_t height);

    // Cuts the stream back to `size` bytes (a length GetSize gave earlier in this recording); the
    // pending clear stays.
    void Truncate(size_t size) { size_ = size < size_ ? size : size_; }
    // Drops everything recorded: the stream, the pending clear and the open uniform block.
    void Discard();

    const uint8_t* GetData() const { return data_.get(); }
    size_t GetSize() const { return size_; }
    size_t GetCapacity() const { return capacity_; }
    bool HasPendingClear() const { return hasPendingClear_; }
    const records::ClearBlock& GetPendingClear() const { return pendingClear_; }

    // Appends one record, growing the stream first when the record would reach its end.
    template <class Record>
    void Append(const Record& record) {
        static_assert(sizeof(Record) % 8 == 0);
        Reserve(sizeof(Record));
        std::memcpy(data_.get() + size_, &record, sizeof(Record));
        size_ += sizeof(Record);
    }

private:
    void Reserve(size_t recordSize);
    void AppendUniforms(records::Opcode opcode, const void* bytes, int32_t size);
    // The reference of the block, uploaded unless it equals the stage's last one (0 vertex, 1 pixel).
    uint32_t UploadUniforms(int32_t stage, const void* bytes, int32_t size);
    void AppendRect(records::Opcode opcode, int32_t x, int32_t y, int32_t width, int32_t height);

    IFramebuffer* framebuffer_;
    std::unique_ptr<UniformBuffer> uniformBuffer_;
    std::unique_ptr<uint8_t[]> data_;
    size_t capacity_ = 0;
    size_t size_ = 0;
    bool hasPendingClear_ = false;
    records::ClearBlock pendingClear_;
    // The last block uploaded for each stage in this recording; its reference stays valid until the
    // pass is replayed or discarded.
    struct LastBlock {
        uint32_t reference = 0;
        std::vector<uint8_t> bytes;
    };
    LastBlock lastBlocks_[2];
};

}  // namespace talvo::render
