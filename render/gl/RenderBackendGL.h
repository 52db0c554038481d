#pragma once
// The render back end on OpenGL 3.3 core. It borrows the engine's context from the platform's GPU
// device, replays passes with the shared replayer, tracks finished frames with sync objects and
// creates the OpenGL resources.

#include <memory>

#include "render/backend/FrameTracker.h"
#include "render/backend/RenderBackend.h"
#include "render/gl/GLFenceSource.h"
#include "render/gl/GLPassDevice.h"

namespace talvo::render {

class RenderBackendGL final : public RenderBackend {
public:
    // Null (logged) when no usable context is current.
    static std::unique_ptr<RenderBackendGL> Create();
    ~RenderBackendGL() override;

    bool IsDeviceValid() override;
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
    const char* GetPixelShaderSource(int32_t index) const override;
    const char* GetVertexShaderSource(int32_t index) const override;
    void* GetNativeDevice() override { return nullptr; }
    const DeviceCaps& GetDeviceCaps() const override { return caps_; }
    int32_t GetCompletedFrame() const override { return frames_.GetCompletedFrame(); }
    void EndFrame() override { frames_.EndFrame(); }
    void SubmitFrame() override;

    const FrameTracker& GetFrameTracker() const { return frames_; }
    // Merging of consecutive compatible draws into one draw call (GLPassDevice.h); on by default.
    void SetMergeDraws(bool merge) { device_.SetMergeDraws(merge); }
    // Streamed bytes written into a persistently mapped ring (GLPassDevice.h); on where offered.
    void SetStreamRing(bool use, size_t initialBytes = StreamRing::kInitialBytes) {
        device_.SetStreamRing(use, initialBytes);
    }
    const StreamRing& GetStreamRing() const { return device_.GetStreamRing(); }
    // OpenGL draw calls issued by replayed passes so far.
    int64_t GetDrawCallCount() const { return device_.GetDrawCallCount(); }
    // Whether draws with uniform blocks and textures of their own merge (GLPassDevice.h).
    bool CanGatherDraws() const { return device_.CanGatherDraws(); }

private:
    RenderBackendGL() = default;
    [[nodiscard]] bool Init();
    // Settings of the context every resource relies on.
    [[nodiscard]] bool PrepareContext();

    GLFenceSource fences_;
    FrameTracker frames_{fences_};
    GLPassDevice device_;
    DeviceCaps caps_;
};

}  // namespace talvo::render
