#pragma once
// A back end without a GPU: resources keep their bytes in memory and replayed passes become a list of
// decoded device calls. It runs the same pass replayer, uniform pool and frame tracking as the GPU
// back end, so the rules of the stream and the renderer's use of the back end can be checked
// without a graphics context.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/backend/FrameTracker.h"
#include "render/backend/PassDevice.h"
#include "render/backend/RenderBackend.h"
#include "render/backend/UniformPool.h"

namespace talvo::render {

enum class CallKind {
    BeginPass,
    ApplyPipeline,
    ApplyBlendState,
    ApplyDepthStencilState,
    Clear,
    SetViewport,
    SetScissor,
    BindTexture,
    BindUniforms,
    SetIndexBuffer,
    SetWireframe,
    Draw,
    CopyTarget,
    EndPass,
};

// One device call of a replayed pass; only the fields of its kind are set.
struct RecordedCall {
    CallKind kind = CallKind::BeginPass;
    IFramebuffer* framebuffer = nullptr;        // BeginPass, EndPass; CopyTarget's destination
    RenderPipelineState* pipeline = nullptr;    // ApplyPipeline
    PipelineStateBlock state;                   // ApplyBlendState, ApplyDepthStencilState
    records::ClearBlock clear;                  // Clear
    Rect2i rect;                                // SetViewport, SetScissor, CopyTarget
    int32_t slot = 0;                           // BindTexture
    TextureObject* texture = nullptr;           // BindTexture
    int32_t wrap = -1;                          // BindTexture: its wrap mode, -1 for the texture's own
    ShaderStage stage = ShaderStage::Vertex;    // BindUniforms
    uint32_t reference = 0;                     // BindUniforms
    std::vector<uint8_t> uniformBytes;          // BindUniforms: the bound range as the GPU would see it
    BufferObject* buffer = nullptr;             // SetIndexBuffer
    int32_t offset = 0;                         // SetIndexBuffer
    bool flag = false;                          // SetIndexBuffer: 32-bit indices; SetWireframe
    DrawCall draw;                              // Draw
};

class RecordingTexture final : public TextureObject {
public:
    RecordingTexture(NativeHandle handle, int32_t width, int32_t height, TextureFormat format, TextureFilter filter,
                     const void* pixels, bool mipmapped);

    NativeHandle GetNativeTexture() const override { return handle_; }
    void UpdateFromTexture(NativeHandle source, TextureSourceKind sourceKind) override;
    void UpdateFromNV12(const uint8_t* data, int32_t rowStride, bool fullRange, bool bt709) override;
    void SetWrapMode(TextureWrap wrap) override;
    void SetFilter(TextureFilter filter) override;

    // Level 0, rows tightly packed, the top row first.
    const std::vector<uint8_t>& GetPixels() const { return pixels_; }
    bool HasSampler() const { return hasSampler_; }
    int32_t GetUpdateCount() const { return updateCount_; }

private:
    void WriteRegion(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels) override;

    NativeHandle handle_;
    std::vector<uint8_t> pixels_;
    bool hasSampler_ = true;
    int32_t updateCount_ = 0;
};

class RecordingBuffer final : public BufferObject {
public:
    explicit RecordingBuffer(BufferKind kind) : BufferObject(kind) {}

    bool HasStorage() const override { return hasStorage_; }
    const std::vector<uint8_t>& GetBytes() const { return bytes_; }

private:
    [[nodiscard]] bool CreateStorage(int32_t size, bool dynamic) override;
    void WriteStorage(int32_t offset, int32_t length, const void* bytes) override;
    [[nodiscard]] bool ResizeStorage(int32_t size) override;

    std::vector<uint8_t> bytes_;
    bool hasStorage_ = false;
};

class RecordingUniformBuffer final : public UniformBuffer, private UniformPool::Storage {
public:
    RecordingUniformBuffer(const FrameTracker& frames, int32_t alignment) : pool_(frames, *this, alignment) {}

    uint32_t Upload(const void* bytes, int32_t length) override { return pool_.Upload(bytes, length); }
    void Flush() override { pool_.Flush(); }
    void Reset() override { pool_.Reset(); }

    // The bytes a reference names; empty for a reference outside the pool.
    std::vector<uint8_t> GetBlock(uint32_t reference) const;
    const UniformPool& GetPool() const { return pool_; }

private:
    [[nodiscard]] bool CreateBuffer() override;
    void Write(int32_t buffer, int32_t offset, const void* bytes, int32_t length) override;
    void Flush(int32_t, int32_t, int32_t) override {}

    UniformPool pool_;
    std::vector<std::vector<uint8_t>> buffers_;
};

class RecordingFramebuffer final : public IFramebuffer {
public:
    // A window framebuffer has no colour texture.
    RecordingFramebuffer(const Size2i& size, bool multisampled, std::unique_ptr<RecordingTexture> color)
        : size_(size), multisampled_(multisampled), color_(std::move(color)) {}

    Size2i GetSize() const override { return size_; }
    bool IsMultisampled() const override { return multisampled_; }
    TextureObject* GetColorTexture() override { return color_.get(); }
    void CopyTo(TextureObject& target, const Rect2i& rect) override;
    // Copies from the colour texture's bytes.
    void ReadPixels(const Rect2i& rect, void* destination) override;

private:
    Size2i size_;
    bool multisampled_;
    std::unique_ptr<RecordingTexture> color_;
};

class RecordingBackend final : public RenderBackend, private PassDevice, private FenceSource {
public:
    explicit RecordingBackend(const DeviceCaps& caps = DeviceCaps{4096, true});
    ~RecordingBackend() override;

    bool IsDeviceValid() override { return deviceValid_; }
    void ResetDevice() override;
    std::unique_ptr<BufferObject> CreateBuffer(BufferKind kind) override;
    std::unique_ptr<TextureObject> CreateTexture(int32_t width, int32_t height, TextureFormat format,
                                                 TextureFilter filter, const void* pixels, bool mipmapped) override;
    std::unique_ptr<RenderPipelineState> CreatePipelineState(const PipelineDesc& desc) override;
    std::unique_ptr<IFramebuffer> CreateWindowFramebuffer(platform::Window& window,
                                                          const FramebufferDesc& desc) override;
    std::unique_ptr<IFramebuffer> CreateOffscreenFramebuffer(const Size2i& size, const FramebufferDesc& desc) override;
    std::unique_ptr<UniformBuffer> CreateUniformBuffer() override;
    void BeginFrame(int32_t frame) override { frames_.BeginFrame(frame); }
    void ExecuteRenderPass(RenderPass& pass) override;
    const char* GetPixelShaderSource(int32_t) const override { return ""; }
    const char* GetVertexShaderSource(int32_t) const override { return ""; }
    void* GetNativeDevice() override { return nullptr; }
    const DeviceCaps& GetDeviceCaps() const override { return caps_; }
    int32_t GetCompletedFrame() const override { return frames_.GetCompletedFrame(); }
    void EndFrame() override { frames_.EndFrame(); }

    // The calls of every pass replayed since the last ClearCalls.
    const std::vector<RecordedCall>& GetCalls() const { return calls_; }
    size_t CountCalls(CallKind kind) const;
    void ClearCalls() { calls_.clear(); }

    // The GPU finishes everything issued so far: every fence placed signals.
    void SignalFences() { signalledFences_ = placedFences_; }
    const FrameTracker& GetFrameTracker() const { return frames_; }
    // Test hooks: a lost device, and pipelines whose creation fails.
    void SetDeviceValid(bool valid) { deviceValid_ = valid; }
    int32_t GetResetCount() const { return resetCount_; }
    void FailPipelineCreation(const std::string& name) { failingPipeline_ = name; }

private:
    // PassDevice
    void BeginPass(IFramebuffer& framebuffer) override;
    void ApplyPipeline(RenderPipelineState* pipeline) override;
    void ApplyBlendState(const PipelineStateBlock& state) override;
    void ApplyDepthStencilState(const PipelineStateBlock& state) override;
    void Clear(const records::ClearBlock& clear) override;
    void SetViewport(const Rect2i& rect) override;
    void SetScissor(const Rect2i& rect) override;
    void BindTexture(int32_t slot, TextureObject& texture, const TextureWrap* wrap) override;
    void BindUniforms(ShaderStage stage, uint32_t reference) override;
    void SetIndexBuffer(BufferObject& buffer, int32_t offset, bool uses32BitIndices) override;
    void SetWireframe(bool wireframe) override;
    void Draw(const DrawCall& draw) override;
    void CopyTarget(const Rect2i& rect, IFramebuffer& destination) override;
    void EndPass(IFramebuffer& framebuffer) override;

    // FenceSource: fences are numbered in order and signal when SignalFences says so.
    Fence Place() override;
    Status Poll(Fence fence) override;
    void Delete(Fence) override {}

    RecordedCall& Record(CallKind kind);

    DeviceCaps caps_;
    FrameTracker frames_;
    std::vector<RecordedCall> calls_;
    RenderPass* replaying_ = nullptr;
    NativeHandle nextTexture_ = 1;
    uintptr_t placedFences_ = 0;
    uintptr_t signalledFences_ = 0;
    bool deviceValid_ = true;
    int32_t resetCount_ = 0;
    std::string failingPipeline_;
};

}  // namespace talvo::render
