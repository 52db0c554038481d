#pragma once
// The renderer's only way to the GPU: a back end that creates textures, buffers, uniform buffers,
// framebuffers and pipelines, replays recorded render passes and brackets frames. Objects are
// owned by whoever asked for them; destroying one releases its GPU resources.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/base/NonCopyable.h"
#include "foundation/types/IntegerGeometry.h"
#include "render/backend/BackendTypes.h"
#include "render/backend/ShaderIds.h"

namespace talvo::platform {
class Window;
}

namespace talvo::render {

class RenderPass;

// An API object (a texture name on OpenGL); 0 means none.
using NativeHandle = uintptr_t;

inline constexpr int32_t kMaxVertexAttributes = 8;

struct DeviceCaps {
    int32_t maxTextureSize = 0;
    bool multisampling = false;  // more than one sample is available for 4 requested
    int32_t uniformOffsetAlignment = 256;  // where a bound uniform range may start, in bytes
};

struct FramebufferDesc {
    bool depth = false;
    bool stencil = false;
    int32_t samples = 1;  // requested; the back end may give fewer
};

struct VertexAttribute {
    VertexAttributeType type = VertexAttributeType::Float1;
    const char* name = "";
};

// Attributes packed in order without gaps; a shader reads attribute i at input location i.
struct VertexLayout {
    VertexAttribute attributes[kMaxVertexAttributes];
    int32_t attributeCount = 0;

    int32_t GetStride() const { return GetAttributeOffset(attributeCount); }
    // Byte offset of attribute i inside a vertex.
    int32_t GetAttributeOffset(int32_t index) const;
};

struct PipelineDesc {
    std::string name;  // for messages only
    VertexShaderId vertexShader = VertexShaderId::Textured;
    PixelShaderId pixelShader = PixelShaderId::Texture;
    VertexLayout layout;
};

// Which kind of native texture UpdateFromTexture copies from.
enum class TextureSourceKind : int32_t {
    Native = 0,  // a texture of this back end's API
};

class TextureObject : NonCopyable {
public:
    // An unknown format is logged ("Unknown format"); the back end then makes no native texture.
    TextureObject(int32_t width, int32_t height, TextureFormat format, TextureFilter filter, bool mipmapped);
    virtual ~TextureObject() = default;

    // Null when creation failed; such a texture is never bound or updated.
    virtual NativeHandle GetNativeTexture() const = 0;
    // Rows tightly packed at width x bytes per pixel; a mipmapped texture rebuilds its chain.
    // Nothing without a native texture; a region outside the texture is logged and ignored.
    void UpdateRegion(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels);
    // Draws the whole of `source` over this texture.
    virtual void UpdateFromTexture(NativeHandle source, TextureSourceKind sourceKind) = 0;
    // An NV12 video picture: `rowStride` x height bytes of luma from `data`, followed by
    // `rowStride` x height / 2 bytes of interleaved chroma at half resolution; converted to RGB
    // with video (16-235) or full range and the BT.601 or BT.709 matrix.
    virtual void UpdateFromNV12(const uint8_t* data, int32_t rowStride, bool fullRange, bool bt709) = 0;
    virtual void SetWrapMode(TextureWrap wrap) = 0;
    virtual void SetFilter(TextureFilter filter) = 0;

    int32_t GetByteSize() const { return TextureByteSize(width_, height_, format_, mipmapped_); }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    TextureFormat GetFormat() const { return format_; }
    TextureFilter GetFilter() const { return filter_; }
    TextureWrap GetWrapMode() const { return wrap_; }
    bool IsMipmapped() const { return mipmapped_; }

protected:
    // A checked region of a texture that exists.
    virtual void WriteRegion(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels) = 0;

    int32_t width_;
    int32_t height_;
    TextureFormat format_;
    TextureFilter filter_;
    TextureWrap wrap_ = TextureWrap::Clamp;
    bool mipmapped_;
};

// Draws of at most this many indices (the two triangles of a quad) may be built on the CPU from a
// copy of their mesh's bytes kept by the buffer (BufferObject::KeepCopy).
inline constexpr int32_t kSmallDrawIndices = 6;

// Whether a buffer keeps a CPU copy of bytes written into it.
enum class CpuCopy : uint8_t {
    None,
    Kept,  // the bytes are drawn in small draws, built on the CPU from the copy
};

class BufferObject : NonCopyable {
public:
    explicit BufferObject(BufferKind kind) : kind_(kind) {}
    virtual ~BufferObject() = default;

    // Replaces any previous storage; a dynamic buffer is written often from the CPU.
    void Allocate(int32_t size, bool dynamic);
    // Nothing for a length of 0 or less or without storage; a range outside the storage is logged
    // and ignored. A dynamic buffer is never discarded: the caller must not overwrite what the GPU
    // may still read.
    void Update(int32_t offset, int32_t length, const void* bytes);
    // Larger storage that keeps the bytes the buffer holds; nothing for a size not above the
    // present one. False (logged) without storage or when the new storage cannot be made: the old
    // one then stays.
    [[nodiscard]] bool Grow(int32_t size);
    // Smaller storage that keeps the first `size` bytes; nothing for a size not below the present
    // one. False (logged) as for Grow.
    [[nodiscard]] bool Shrink(int32_t size);
    virtual bool HasStorage() const = 0;
    // Keeps a CPU copy of bytes [offset, offset + length) just written with Update, for a back end
    // that builds small draws on the CPU; nothing for one that does not. A later write reaching
    // them updates or drops the copy.
    virtual void KeepCopy(int32_t /*offset*/, int32_t /*length*/, const void* /*bytes*/) {}
    // The bytes no longer hold anything drawn (a freed block): their copy goes.
    virtual void DropCopy(int32_t /*offset*/, int32_t /*length*/) {}

    BufferKind GetKind() const { return kind_; }
    int32_t GetSize() const { return size_; }
    bool IsDynamic() const { return dynamic_; }

protected:
    // False (logged) when the storage cannot be made; the buffer then has none.
    [[nodiscard]] virtual bool CreateStorage(int32_t size, bool dynamic) = 0;
    virtual void WriteStorage(int32_t offset, int32_t length, const void* bytes) = 0;
    // New storage of `size` bytes (more or fewer than GetSize()) that starts with as many of the
    // old storage's bytes as it holds.
    [[nodiscard]] virtual bool ResizeStorage(int32_t size) = 0;
    // Grow and Shrink: new storage of `size` bytes where `needed`, nothing otherwise.
    [[nodiscard]] bool Resize(const char* verb, int32_t size, bool needed);

    BufferKind kind_;
    int32_t size_ = 0;
    bool dynamic_ = false;
};

class UniformBuffer : NonCopyable {
public:
    virtual ~UniformBuffer() = default;
    // Copies a block into GPU-visible memory and returns its reference (UniformBlockRef.h); 0 on
    // failure.
    virtual uint32_t Upload(const void* bytes, int32_t length) = 0;
    // Makes every block uploaded so far visible to the GPU (a pass does this before it runs).
    virtual void Flush() = 0;
    // Flushes and closes the block being filled, so the next upload starts a fresh one.
    virtual void Reset() = 0;
};

class IFramebuffer : NonCopyable {
public:
    virtual ~IFramebuffer() = default;
    virtual Size2i GetSize() const = 0;
    virtual bool IsMultisampled() const = 0;
    // Null for a window framebuffer.
    virtual TextureObject* GetColorTexture() = 0;
    // Copies `rect` of the colour texture to the target's origin; nothing for a window framebuffer.
    virtual void CopyTo(TextureObject& target, const Rect2i& rect) = 0;
    // 32-bit pixels of `rect`, rows tightly packed, the top row first; nothing for a window
    // framebuffer.
    virtual void ReadPixels(const Rect2i& rect, void* destination) = 0;
};

class RenderPipelineState : NonCopyable {
public:
    explicit RenderPipelineState(const PipelineDesc& desc) : desc_(desc), vertexStride_(desc.layout.GetStride()) {}
    virtual ~RenderPipelineState() = default;

    const PipelineDesc& GetDesc() const { return desc_; }
    int32_t GetVertexStride() const { return vertexStride_; }

private:
    PipelineDesc desc_;
    int32_t vertexStride_;
};

class RenderBackend : NonCopyable {
public:
    virtual ~RenderBackend() = default;

    // The device exists and has not been lost.
    virtual bool IsDeviceValid() = 0;
    // After a device loss: forget every cached device object and take the device again.
    virtual void ResetDevice() = 0;
    // An empty buffer; no storage until Allocate.
    virtual std::unique_ptr<BufferObject> CreateBuffer(BufferKind kind) = 0;
    // A 2D texture usable as shader input and as render target; rows of `pixels` are tightly
    // packed, the top row first. Always an object; one whose creation failed has no native texture.
    virtual std::unique_ptr<TextureObject> CreateTexture(int32_t width, int32_t height, TextureFormat format,
                                                         TextureFilter filter, const void* pixels,
                                                         bool mipmapped) = 0;
    // Compiled shaders and vertex layout; null when a shader fails to compile or link.
    virtual std::unique_ptr<RenderPipelineState> CreatePipelineState(const PipelineDesc& desc) = 0;
    virtual std::unique_ptr<IFramebuffer> CreateWindowFramebuffer(platform::Window& window,
                                                                  const FramebufferDesc& desc) = 0;
    virtual std::unique_ptr<IFramebuffer> CreateOffscreenFramebuffer(const Size2i& size,
                                                                     const FramebufferDesc& desc) = 0;
    // One per render pass.
    virtual std::unique_ptr<UniformBuffer> CreateUniformBuffer() = 0;
    // The frame number that stamps the GPU work that follows.
    virtual void BeginFrame(int32_t frame) = 0;
    // Replays the pass on the device and empties it.
    virtual void ExecuteRenderPass(RenderPass& pass) = 0;
    // Shader source texts by index; empty outside the tables.
    virtual const char* GetPixelShaderSource(int32_t index) const = 0;
    virtual const char* GetVertexShaderSource(int32_t index) const = 0;
    virtual void* GetNativeDevice() = 0;
    virtual const DeviceCaps& GetDeviceCaps() const = 0;
    // The highest frame whose GPU work is known finished; -1 before any.
    virtual int32_t GetCompletedFrame() const = 0;
    // Ends the frame's recording: harvests finished frames without waiting.
    virtual void EndFrame() = 0;
    // Every pass of the frame has been executed. A driver that queues commands for a thread of its
    // own is handed them here, so that the next call that waits for it (a swap, a finish, the next
    // frame's fence) does not run the frame on the calling thread instead.
    virtual void SubmitFrame() {}
};

}  // namespace talvo::render
