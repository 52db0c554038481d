/*
 * Draws into one framebuffer, a window's or an offscreen one, through a single render pass,
 * recording fills, images, UI and debug lines in drawing units that scale_ turns into pixels.
 * CreateGPUResources makes the framebuffer and pass, ReleaseGPUResources drops them, and
 * RecreateGPUResources or SetSize makes them again; while pass_ is null every draw does nothing.
 * Readback and copies work only on offscreen contexts. The quad draws share RectMatrix for
 * placement and TextureMatrix for texture coordinates, and differ only in pipeline and pixel
 * block.
 */
#include "render/core/RenderContext.h"

#include <cmath>
#include <cstring>

#include "foundation/log/Log.h"
#include "platform/Window.h"
#include "foundation/types/HueColor.h"
#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/core/BoxFilter.h"
#include "render/core/Renderer.h"
#include "render/gpu/BufferManager.h"
#include "render/core/UIDrawing.h"
#include "render/models/UIModel.h"

namespace talvo::render {

// Flag bit 1 asks for a stencil and sample level 1. Bit 2 asks for depth, which always brings a
// stencil, so both bits give depth, stencil and level 1.
RenderContextDesc::RenderContextDesc(std::string contextName, uint32_t flags) : name(std::move(contextName)) {
    if ((flags & 1u) != 0) {
        stencil = true;
        multisampleLevel = 1;
    }
    if ((flags & 2u) != 0) {
        depth = true;
        stencil = true;
    }
}

RenderContext::~RenderContext() { ReleaseGPUResources(); }

Size2i RenderContext::GetSize() const {
    // A framebuffer's own size wins, so a window resized elsewhere is reported at its real size;
    // without a framebuffer the last size set is returned.
    if (framebuffer_ != nullptr) {
        size_ = framebuffer_->GetSize();
    }
    return size_;
}

TextureObject* RenderContext::GetColorTexture() {
    return framebuffer_ != nullptr ? framebuffer_->GetColorTexture() : nullptr;
}

void RenderContext::SetSize(const Size2i& size) {
    size_ = size;
    // Without a framebuffer only the size is kept, and it is used when the GPU resources are made.
    if (framebuffer_ == nullptr) return;
    if (window_ != nullptr) {
        // The window logs a resize it could not make; the context is rebuilt at the new size anyway.
        static_cast<void>(window_->SetDrawableSize(size));
    }
    // What other passes of this frame drew from the old picture is replayed at the frame's end.
    Renderer::Get().RetireFramebuffer(TakeOffscreenFramebuffer());
    // The pass holds a pointer to the framebuffer, so it goes first.
    pass_.reset();
    framebuffer_.reset();
    // SetupRenderPass logs a failure; the context then draws nothing until its next resize.
    static_cast<void>(SetupRenderPass());
}

std::unique_ptr<IFramebuffer> RenderContext::TakeOffscreenFramebuffer() {
    // Window framebuffers are never handed out, so SetSize retires only offscreen ones and passes
    // null for a window.
    if (window_ != nullptr || framebuffer_ == nullptr) return nullptr;
    pass_.reset();
    return std::move(framebuffer_);
}

void RenderContext::Submit() { Renderer::Get().SubmitRenderPass(*this); }

RenderSceneResult RenderContext::RenderScene3D(IScene3D& scene, const ViewParams& params) {
    Scene3DFactory* drawing = Renderer::Get().GetScene3DFactory();
    if (drawing == nullptr) {
        log::Error("RenderContext::RenderScene3D: no 3D scene drawing is installed");
        return RenderSceneResult{};
    }
    return drawing->RenderScene3D(*this, scene, params);
}

void RenderContext::Present() {
    if (window_ != nullptr) {
        window_->Present();
    }
}

NativeHandle RenderContext::GetNativeColorTexture() {
    TextureObject* texture = GetColorTexture();
    // 0 stands for no texture.
    return texture != nullptr ? texture->GetNativeTexture() : 0;
}

void RenderContext::ReadPixels(const Rect2i& rect, void* destination) {
    // Only offscreen framebuffers are read; `destination` must hold the whole rectangle.
    if (framebuffer_ != nullptr && window_ == nullptr) {
        framebuffer_->ReadPixels(rect, destination);
    }
}

void RenderContext::CopyToTexture(TextureObject& texture, const Rect2i& rect) {
    if (framebuffer_ != nullptr && window_ == nullptr) {
        framebuffer_->CopyTo(texture, rect);
    }
}

void RenderContext::DiscardRenderPass() {
    if (pass_ != nullptr) {
        pass_->Discard();
    }
}

bool RenderContext::CreateGPUResources(platform::Window* window, const Size2i& size, const RenderContextDesc& desc) {
    window_ = window;
    size_ = size;
    desc_ = desc;
    // A window needs its surface before its framebuffer can be made on it.
    if (window_ != nullptr && !CreateWindowSurface()) {
        return false;
    }
    return SetupRenderPass();
}

bool RenderContext::CreateWindowSurface() {
    if (!window_->CreateSurface(size_, GetRendererSettings().swapInterval)) {
        log::Error("RenderContext::CreateGPUResources: failed to create swap chain");
        return false;
    }
    return true;
}

bool RenderContext::SetupRenderPass() {
    RenderBackend* backend = GetRenderBackend();
    FramebufferDesc framebufferDesc;
    framebufferDesc.depth = desc_.depth;
    framebufferDesc.stencil = desc_.stencil;
    framebufferDesc.samples = desc_.GetSampleCount();
    // Any earlier pass and framebuffer go first, in that order. With no back end the framebuffer
    // stays null and the failure is logged.
    pass_.reset();
    framebuffer_.reset();
    if (backend != nullptr) {
        framebuffer_ = window_ != nullptr ? backend->CreateWindowFramebuffer(*window_, framebufferDesc)
                                          : backend->CreateOffscreenFramebuffer(size_, framebufferDesc);
    }
    if (framebuffer_ == nullptr) {
        log::Error("RenderContext::SetupRenderPass: failed to create framebuffer");
        return false;
    }
    pass_ = std::make_unique<RenderPass>(*backend, framebuffer_.get());
    return true;
}

void RenderContext::ReleaseGPUResources() {
    pass_.reset();
    framebuffer_.reset();
    if (window_ != nullptr) {
        window_->ReleaseSurface();
    }
}

// Builds again from the window, size and description that CreateGPUResources stored.
bool RenderContext::RecreateGPUResources() {
    if (window_ != nullptr && !CreateWindowSurface()) {
        return false;
    }
    return SetupRenderPass();
}

void RenderContext::RectMatrix(float x, float y, float w, float h, float scale, const Size2i& target,
                               float out[16]) {
    // The matrix sends the unit square to the rectangle, scaled to pixels, in clip space with y
    // down and z fixed at -1; translation is in the last column. For a 200 x 100 target at scale
    // 1, the rectangle (50, 25, 100, 50) gives g = 0.01 and k = -0.02, so the corners land at
    // (-0.5, 0.5) and (0.5, -0.5).
    const float g = 2.0f * scale / static_cast<float>(target.width);
    const float k = -2.0f * scale / static_cast<float>(target.height);
    const float matrix[16] = {w * g, 0, 0, 0, 0, h * k, 0, 0, 0, 0, -2, 0, x * g - 1.0f, y * k + 1.0f, -1, 1};
    std::memcpy(out, matrix, sizeof(matrix));
}

void RenderContext::TextureMatrix(const UVRect& uv, ImageOrientation orientation, glm::vec3* s, glm::vec3* t) {
    // Each quad point (a, b, 1) gets u = s·(a, b, 1) and v = t·(a, b, 1). Upright gives u = uv.u +
    // a * uv.width. The other cases swap or reverse the axes: Half with the rectangle (0, 0, 1, 1)
    // samples (1, 1) at corner (0, 0) and (0, 0) at corner (1, 1). Any other value shows the whole
    // texture unturned.
    switch (orientation) {
        case ImageOrientation::Upright:
            *s = {uv.width, 0, uv.u};
            *t = {0, uv.height, uv.v};
            break;
        case ImageOrientation::Quarter:
            *s = {0, uv.height, uv.v};
            *t = {-uv.width, 0, 1 - uv.u};
            break;
        case ImageOrientation::Half:
            *s = {-uv.width, 0, 1 - uv.u};
            *t = {0, -uv.height, 1 - uv.v};
            break;
        case ImageOrientation::ThreeQuarters:
            *s = {0, -uv.height, 1 - uv.v};
            *t = {uv.width, 0, uv.u};
            break;
        default:
            *s = {1, 0, 0};
            *t = {0, 1, 0};
            break;
    }
}

void RenderContext::Clear() {
    if (pass_ != nullptr) {
        // The clear is recorded through the renderer into this context's pass.
        Renderer::Get().Clear(*pass_);
    }
}

void RenderContext::RecordSolidFill(float x, float y, float w, float h, const Color& color,
                                    const PipelineStateBlock& state) {
    if (pass_ == nullptr) return;
    float matrix[16];
    // The caller chooses the blend state: opaque for FillRectOpaque, premultiplied alpha for
    // FillRect.
    RectMatrix(x, y, w, h, scale_, GetSize(), matrix);
    Renderer::Get().DrawSolidFill(*pass_, matrix, color, state);
}

void RenderContext::FillRectOpaque(float x, float y, float w, float h, const Color& color) {
    RecordSolidFill(x, y, w, h, color, OpaqueState);
}

void RenderContext::FillRect(float x, float y, float w, float h, const RectFill& fill) {
    // Kind 0 is a solid colour; kind 1 only logs, and any other kind draws nothing without a
    // message.
    if (fill.kind == 0) {
        RecordSolidFill(x, y, w, h, fill.color, PremultipliedAlphaState);
    } else if (fill.kind == 1) {
        log::Error("RenderContext::FillRect: gradient fills are not available");
    }
}

void RenderContext::DrawFullscreenImage(IRenderImage& image) {
    TextureObject* texture = image.GetTexture();
    RenderPipelineState* pipeline = GetPipelineTable().GetPipeline(PipelineIndex::FullscreenTexture);
    // Nothing is drawn without a pass, a texture or the pipeline. The quad covers the whole target
    // whatever the context's scale, and draws opaque.
    if (pass_ == nullptr || texture == nullptr || pipeline == nullptr) return;
    pass_->SetTexture(texture);
    pass_->SetPipeline(pipeline, OpaqueState);
    Renderer::Get().GetSharedMeshes().Draw(*pass_, SharedMeshKind::FullscreenQuad);
}

// Callers check pass_ first, since it is used here without a check. The vertex block carries the
// placement matrix and the s and t rows; the pixel block is the caller's data for that pipeline.
void RenderContext::RecordTexturedQuad(TextureObject& texture, PipelineIndex pipelineIndex, float x, float y, float w,
                                       float h, const UVRect& uv, ImageOrientation orientation, const void* pixelBlock,
                                       int32_t pixelSize) {
    RenderPipelineState* pipeline = GetPipelineTable().GetPipeline(pipelineIndex);
    if (pipeline == nullptr) return;
    TexturedVertexBlock vertex{};
    RectMatrix(x, y, w, h, scale_, GetSize(), vertex.matrix);
    glm::vec3 s, t;
    TextureMatrix(uv, orientation, &s, &t);
    std::memcpy(vertex.s, &s, sizeof(s));
    std::memcpy(vertex.t, &t, sizeof(t));
    pass_->SetUniforms(&vertex, sizeof(vertex), pixelBlock, pixelSize);
    pass_->SetPipeline(pipeline, PremultipliedAlphaState);
    pass_->SetTexture(&texture);
    Renderer::Get().GetSharedMeshes().Draw(*pass_, SharedMeshKind::TexturedQuad);
}

void RenderContext::DrawImage(IRenderImage& image, float x, float y, float w, float h, const Cxform& cxform,
                              const UVRect& uv, ImageOrientation orientation) {
    TextureObject* texture = image.GetTexture();
    if (pass_ == nullptr || texture == nullptr) return;
    const ColorTransformBlock block = MakeCxformBlock(cxform);
    RecordTexturedQuad(*texture, PipelineIndex::Texture2D, x, y, w, h, uv, orientation, &block, sizeof(block));
}

void RenderContext::DrawUI(UIModel* model) {
    // An empty model or a missing pass draws nothing.
    if (pass_ == nullptr || model == nullptr || model->IsEmpty()) return;
    const Size2i size = GetSize();
    pass_->SetViewport(0, 0, size.width, size.height);
    // Drawing units to clip space, y down from the top-left corner.
    float matrix[16];
    // The unit square at the origin gives the matrix from drawing units to clip space.
    RectMatrix(0, 0, 1, 1, scale_, size, matrix);
    const ColorTransformBlock identity = MakeCxformBlock(Cxform());
    DrawUIModel(*pass_, *model, matrix, PremultipliedAlphaState, reinterpret_cast<const float*>(&identity), true);
    // The scissor is left at the whole context for later draws.
    pass_->SetScissor(0, 0, size.width, size.height);
}

void RenderContext::DrawImageFiltered(IRenderImage& image, float x, float y, float w, float h, const UVRect& uv,
                                      ImageOrientation orientation) {
    TextureObject* texture = image.GetTexture();
    if (pass_ == nullptr || texture == nullptr) return;
    // Without the box-filter pipeline the image is drawn plainly, unfiltered.
    if (GetPipelineTable().GetPipeline(PipelineIndex::Texture2DBoxFilter) == nullptr) {
        DrawImage(image, x, y, w, h, Cxform(), uv, orientation);
        return;
    }
    const float texW = static_cast<float>(texture->GetWidth());
    const float texH = static_cast<float>(texture->GetHeight());
    // On-screen pixels per texel; every bilinear sample averages 2 x 2 texels.
    const float sx = scale_ * w / (texW * uv.width);
    const float sy = scale_ * h / (texH * uv.height);
    // An empty or turned-over rectangle covers no pixel, and its sample count would be infinite.
    if (!(sx > 0.0f && sy > 0.0f && std::isfinite(sx) && std::isfinite(sy))) return;
    const BoxFilterBlock block = BuildBoxFilterBlock(Size2i(texture->GetWidth(), texture->GetHeight()), sx, sy, Cxform());
    RecordTexturedQuad(*texture, PipelineIndex::Texture2DBoxFilter, x, y, w, h, uv, orientation, &block, sizeof(block));
}

void RenderContext::DrawRoundRectImage(IRenderImage& image, float x, float y, float w, float h, float radius,
                                       const Cxform& cxform, const UVRect& uv, ImageOrientation orientation) {
    // Below one unit of radius the corners would not show, so the image is drawn as a plain
    // rectangle.
    if (radius < 1.0f) {
        DrawImage(image, x, y, w, h, cxform, uv, orientation);
        return;
    }
    TextureObject* texture = image.GetTexture();
    if (pass_ == nullptr || texture == nullptr) return;
    const float s = scale_;
    // The block is in pixels: the centre, the axes along x and y, and the half-size of the inner
    // rectangle without the corners. For w 100, h 60, radius 10 and scale 2, the extents are 80
    // and 40 and the radius 20.
    RoundRectBlock block{};
    block.center[0] = (x + w / 2) * s;
    block.center[1] = (y + h / 2) * s;
    block.axisA[0] = 1.0f;
    block.axisB[1] = 1.0f;
    block.extents[0] = w * s / 2 - radius * s;
    block.extents[1] = h * s / 2 - radius * s;
    block.radius = radius * s;
    block.cxform = MakeCxformBlock(cxform);
    // One unit more on every side gives the anti-aliased edge room; the UV rectangle grows to match.
    const float du = w > 0 ? uv.width / w : 0.0f;
    const float dv = h > 0 ? uv.height / h : 0.0f;
    const UVRect grown{uv.u - du, uv.v - dv, uv.width + 2 * du, uv.height + 2 * dv};
    RecordTexturedQuad(*texture, PipelineIndex::RoundRectImage, x - 1, y - 1, w + 2, h + 2, grown, orientation, &block,
                       sizeof(block));
}

void RenderContext::DrawChromaKeyImage(IRenderImage& image, float x, float y, float w, float h, const ChromaKey& key) {
    TextureObject* texture = image.GetTexture();
    // An empty texture is skipped; it would make the sample distances infinite.
    if (pass_ == nullptr || texture == nullptr || texture->GetWidth() <= 0 || texture->GetHeight() <= 0) return;
    // The key is compared in Oklab; the shader converts the texels the same way.
    const glm::vec3 lab = LinearSrgbToOklab(key.color.r, key.color.g, key.color.b);
    ChromaKeyBlock block{};
    block.keyColorLab[0] = lab.x;
    block.keyColorLab[1] = lab.y;
    block.keyColorLab[2] = lab.z;
    // The sample distance is in texels and becomes texture coordinates: 2 texels on a 512-wide
    // texture is 2/512.
    block.sampleDist[0] = key.sampleDistance / static_cast<float>(texture->GetWidth());
    block.sampleDist[1] = key.sampleDistance / static_cast<float>(texture->GetHeight());
    block.spillFactor = key.spillFactor;
    block.dampeningFactor = key.dampeningFactor;
    // The key draws the whole texture, unturned.
    RecordTexturedQuad(*texture, PipelineIndex::ChromaKeyImage, x, y, w, h, UVRect{}, ImageOrientation::Upright, &block,
                       sizeof(block));
}

void RenderContext::AddDebugLine(const glm::vec2& from, const glm::vec2& to, const Color& color) {
    // Lines wait in drawing units until FlushDebugLines records them.
    debugLines_.push_back(DebugLine{{from.x, from.y}, {to.x, to.y}, color});
}

void RenderContext::FlushDebugLines() {
    if (pass_ == nullptr) return;
    const Size2i size = GetSize();
    // The viewport is set even when there are no lines to draw.
    pass_->SetViewport(0, 0, size.width, size.height);
    if (debugLines_.empty()) return;
    RenderPipelineState* pipeline = GetPipelineTable().GetPipeline(PipelineIndex::DebugTools);
    if (pipeline == nullptr) {
        // Without the pipeline the lines are dropped, so they do not pile up over frames.
        debugLines_.clear();
        return;
    }
    struct LineVertex {
        float x, y, z;
        uint32_t color;
    };
    // Two positions and one packed colour give 16 bytes per vertex.
    static_assert(sizeof(LineVertex) == 16);
    std::vector<LineVertex> vertices;
    vertices.reserve(debugLines_.size() * 2);
    for (const DebugLine& line : debugLines_) {
        const uint32_t packed = ColorPack(line.color).ToUint32();
        vertices.push_back({line.from[0], line.from[1], 0.0f, packed});
        vertices.push_back({line.to[0], line.to[1], 0.0f, packed});
    }
    const int32_t vertexCount = static_cast<int32_t>(vertices.size());
    // The list is cleared before the allocation, so a failed allocation loses this frame's lines.
    debugLines_.clear();
    // The vertices are copied into frame memory, so the local vector can go when the method
    // returns.
    const FrameAllocation* memory = GetBufferManager().FrameAlloc(
        BufferKind::Vertex, vertices.data(), vertexCount * static_cast<int32_t>(sizeof(LineVertex)));
    if (memory == nullptr) return;
    // Drawing units to clip space: the unit square's matrix at the origin.
    float matrix[16];
    RectMatrix(0, 0, 1, 1, scale_, size, matrix);
    // Line colours are straight, so the source is weighted by its alpha.
    PipelineStateBlock state = PremultipliedAlphaState;
    state.srcBlend = BlendFactorCode::SrcAlpha;
    pass_->SetPipeline(pipeline, state);
    pass_->SetVertexUniforms(matrix, sizeof(matrix));
    pass_->SetVertexBuffer(memory->buffer, memory->offset);
    // Each pair of vertices draws one line segment.
    pass_->Draw(PrimitiveKind::Lines, 0, vertexCount);
}

}  // namespace talvo::render
