/*
 * Implements the OpenGL render back end. Create runs Init, which refuses to go on without a
 * current context, applies the context settings in PrepareContext, records the capabilities and
 * only then gives the frame tracker to the pass device. The factories wrap the OpenGL object types
 * and pass on the capabilities those types need, such as the uniform offset alignment and whether
 * persistent mapping is offered. Passes are replayed onto the pass device, which reads uniforms
 * from the pass's own buffer.
 */
#include "render/gl/RenderBackendGL.h"

#include "foundation/log/Log.h"
#include "platform/GLDevice.h"
#include "platform/GLWindow.h"
#include "render/backend/PassReplayer.h"
#include "render/backend/RenderPass.h"
#include "render/backend/UniformBlockRef.h"
#include "render/gl/BufferObjectGL.h"
#include "render/gl/FramebufferGL.h"
#include "render/gl/RenderPipelineStateGL.h"
#include "render/gl/ShaderSources.h"
#include "render/gl/TextureObjectGL.h"
#include "render/gl/UniformBufferGL.h"

namespace talvo::render {

std::unique_ptr<RenderBackendGL> RenderBackendGL::Create() {
    // make_unique cannot reach the private constructor, hence the plain new.
    std::unique_ptr<RenderBackendGL> backend(new RenderBackendGL());
    if (!backend->Init()) {
        return nullptr;
    }
    return backend;
}

RenderBackendGL::~RenderBackendGL() { device_.Release(); }

bool RenderBackendGL::Init() {
    // GL_VERSION yields null when no context is current, so both the platform device and a current
    // context are required.
    if (!platform::GLDevice::Get().IsInitialized() || glGetString(GL_VERSION) == nullptr) {
        log::Error("RenderBackendGL::Init: no OpenGL context");
        return false;
    }
    if (!PrepareContext()) {
        return false;
    }
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps_.maxTextureSize);
    platform::SampleDesc samples;
    // Multisampling counts only when the best RGBA8 option found for a request of 4 samples has
    // more than one sample; a best of 1 sample leaves it off.
    caps_.multisampling = platform::GLDevice::Get().GetBestMultisampleOptions(GL_RGBA8, 4, &samples) && samples.count > 1;
    // The pass device gets the frame tracker only after every context check has passed, so a
    // failed Init never reaches it.
    device_.Init(&frames_);
    return true;
}

bool RenderBackendGL::PrepareContext() {
    // Uniform blocks are placed at the context's offset alignment; one beyond a pool buffer could
    // place no second block.
    GLint alignment = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    if (alignment <= 0 || alignment > UniformPool::kBufferBytes / 2) {
        log::Error("RenderBackendGL::Init: uniform buffer offset alignment %d is not usable", alignment);
        return false;
    }
    caps_.uniformOffsetAlignment = alignment;
    // Tight packing lets pixel rows be uploaded and read back without padding: a row 5 pixels wide
    // at 3 bytes each spans 15 bytes, not 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return true;
}

bool RenderBackendGL::IsDeviceValid() {
    auto& device = platform::GLDevice::Get();
    return device.IsInitialized() && !device.IsDeviceLost();
}

void RenderBackendGL::ResetDevice() {
    // The frame tracker is reset before the pass device, and the context settings are applied
    // again. A failure here is only logged, and caps_ keeps its previous alignment.
    frames_.Reset();
    device_.Reset();
    if (!PrepareContext()) log::Error("RenderBackendGL::ResetDevice: the new context cannot be used");
}

std::unique_ptr<BufferObject> RenderBackendGL::CreateBuffer(BufferKind kind) {
    // Buffers use persistent mapping only where the pass device reports that it is offered.
    return std::make_unique<BufferObjectGL>(kind, device_.OffersPersistentMapping());
}

std::unique_ptr<TextureObject> RenderBackendGL::CreateTexture(int32_t width, int32_t height, TextureFormat format,
                                                              TextureFilter filter, const void* pixels,
                                                              bool mipmapped) {
    return std::make_unique<TextureObjectGL>(width, height, format, filter, pixels, mipmapped);
}

std::unique_ptr<RenderPipelineState> RenderBackendGL::CreatePipelineState(const PipelineDesc& desc) {
    return RenderPipelineStateGL::Create(desc);
}

std::unique_ptr<IFramebuffer> RenderBackendGL::CreateWindowFramebuffer(platform::Window& window,
                                                                       const FramebufferDesc& desc) {
    // Only a GLWindow can back a window framebuffer. Any other window type, like a failed Create,
    // gives null with the error logged.
    auto* surface = dynamic_cast<platform::GLWindow*>(&window);
    std::unique_ptr<IFramebuffer> framebuffer;
    if (surface != nullptr) {
        framebuffer = WindowFramebufferGL::Create(*surface, desc);
    }
    if (framebuffer == nullptr) {
        log::Error("RenderBackendGL::CreateFramebuffer: failed to initialize window framebuffer");
    }
    return framebuffer;
}

std::unique_ptr<IFramebuffer> RenderBackendGL::CreateOffscreenFramebuffer(const Size2i& size,
                                                                          const FramebufferDesc& desc) {
    std::unique_ptr<IFramebuffer> framebuffer = OffscreenFramebufferGL::Create(size, desc);
    if (framebuffer == nullptr) {
        log::Error("RenderBackendGL::CreateFramebuffer: failed to initialize offscreen framebuffer");
    }
    return framebuffer;
}

std::unique_ptr<UniformBuffer> RenderBackendGL::CreateUniformBuffer() {
    // Each uniform buffer shares the frame tracker and places its blocks at the alignment checked
    // in PrepareContext.
    return std::make_unique<UniformBufferGL>(frames_, caps_.uniformOffsetAlignment);
}

void RenderBackendGL::ExecuteRenderPass(RenderPass& pass) {
    // The static_cast requires that the pass's uniform buffer came from this back end's
    // CreateUniformBuffer.
    device_.SetUniformSource(static_cast<UniformBufferGL*>(&pass.GetUniformBuffer()));
    ReplayRenderPass(pass, device_);
}

void RenderBackendGL::SubmitFrame() { platform::GLDevice::Get().SubmitQueuedCommands(); }

const char* RenderBackendGL::GetPixelShaderSource(int32_t index) const {
    const char* text = GetPixelShaderText(static_cast<PixelShaderId>(index));
    // An unknown index gives an empty string rather than null, so callers can read the result
    // without checking.
    return text != nullptr ? text : "";
}

const char* RenderBackendGL::GetVertexShaderSource(int32_t index) const {
    const char* text = GetVertexShaderText(static_cast<VertexShaderId>(index));
    return text != nullptr ? text : "";
}

}  // namespace talvo::render
