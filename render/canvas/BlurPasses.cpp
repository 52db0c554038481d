/*
 * Runs the renderer's blur passes through offscreen helper contexts taken from the Renderer
 * singleton. The two mask helpers are created on first use at a fixed size. DrawMaskedImage and
 * DrawMaskedBlur first draw separable passes into those helpers, then draw the result into the
 * caller's context. ComputeBoxBlurParameters picks box widths that approximate a Gaussian, and
 * BoxBlurChain applies them by ping-ponging between two contexts, horizontally then vertically.
 * The helper pointers belong to this object and are cleared by ReleaseContexts, which the
 * destructor also calls.
 */
#include "render/canvas/BlurPasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"

namespace talvo::render {

namespace {

// Transparent black, used to clear helpers and targets before a blurred draw so no earlier content
// shows through.
constexpr float kNoColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};

RenderContext* MakeHelper(const char* name, const Size2i& size) {
    return Renderer::Get().CreateRenderContextNamed(name, size, 0);
}

// The pointer is taken by reference so it is nulled even when the renderer is no longer
// initialized; a second call does nothing, and a later Ensure call creates the context again.
void DestroyHelper(RenderContext*& context) {
    if (context != nullptr && Renderer::Get().IsInitialized()) Renderer::Get().DestroyRenderContext(context);
    context = nullptr;
}

// Passing 0 for one axis makes the step one-dimensional, which selects the horizontal or vertical
// pass; the padding is zeroed.
TexelSizeBlock TexelSize(float x, float y) { return TexelSizeBlock{.texelSize = {x, y}, .pad = {}}; }

}  // namespace

// The ideal box width is sqrt(12·sigma²/n + 1). For sigma 3 and 3 passes that is sqrt(37) ≈ 6.08,
// giving widths 5 and 7. The count is lround(-36 / -24) = 2, so two passes use 5 and one uses 7.
BoxBlurParameters ComputeBoxBlurParameters(double sigma, int32_t passes) {
    BoxBlurParameters out;
    const double n = passes;
    for (;;) {
        const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
        const auto d = static_cast<int32_t>(ideal);
        // The largest odd integer not above d; an even d drops by one.
        const int32_t wl = d % 2 == 1 ? d : d - 1;
        out.smallWidth = wl;
        out.largeWidth = wl + 2;
        const double w = wl;
        out.smallPasses =
            static_cast<int32_t>(std::lround((12.0 * sigma * sigma - n * w * w - 4.0 * n * w - 3.0 * n) / (-4.0 * w - 4.0)));
        // If the boxes would be wider than 20, sigma is halved and downscale doubled. For sigma 30
        // and 3 passes the widths go 59, then 29, then 15, ending with downscale 4.
        if (wl <= 20) return out;
        sigma /= 2.0;
        out.downscale *= 2;
    }
}

BlurPasses::~BlurPasses() { ReleaseContexts(); }

void BlurPasses::EnsureMaskBlurContexts() {
    // Only the main helper is tested here; DrawMaskedImage tests both before it blurs.
    if (maskHelper_ != nullptr) return;
    // The helpers have a fixed size whatever the mask's size, so the passes resample the mask into
    // them.
    const Size2i size(kMaskHelperWidth, kMaskHelperHeight);
    maskHelper_ = MakeHelper("PortraitSeg blur helper", size);
    maskAuxHelper_ = MakeHelper("PortraitSeg aux. blur helper", size);
}

void BlurPasses::EnsureBlurContexts(const Size2i& size) {
    // The first call creates the pair at the requested size; later calls only grow them.
    if (blurHelper_ == nullptr) {
        blurHelper_ = MakeHelper("Blur helper", size);
        blurAuxHelper_ = MakeHelper("Aux. blur helper", size);
        return;
    }
    // The chain draws into both, so both must hold the picture: growing one alone crops the blur.
    for (RenderContext* helper : {blurHelper_, blurAuxHelper_}) {
        if (helper == nullptr) continue;
        const Size2i current = helper->GetSize();
        if (current.width < size.width || current.height < size.height) {
            // Each dimension grows on its own, so 800x600 asked for 640x720 becomes 800x720.
            helper->SetSize(Size2i(std::max(current.width, size.width), std::max(current.height, size.height)));
        }
    }
}

void BlurPasses::ReleaseContexts() {
    DestroyHelper(maskHelper_);
    DestroyHelper(maskAuxHelper_);
    DestroyHelper(blurHelper_);
    DestroyHelper(blurAuxHelper_);
}

void BlurPasses::BlurMask(TextureObject& mask, const Size2i& maskSize) {
    // Both mask helpers must already exist, since they are dereferenced without a test; a missing
    // render pass skips the blur.
    RenderPass* aux = maskAuxHelper_->GetRenderPass();
    RenderPass* helper = maskHelper_->GetRenderPass();
    if (aux == nullptr || helper == nullptr) return;
    // The texel steps come from the mask, whatever the helpers' size.
    const TexelSizeBlock horizontal = TexelSize(1.0f / static_cast<float>(maskSize.width), 0.0f);
    aux->SetPixelUniforms(&horizontal, sizeof(horizontal));
    aux->SetTextureAtSlot(&mask, 0);
    DrawFullscreenQuad(*aux, PipelineIndex::GaussianBlur, PremultipliedAlphaState);
    // The aux pass is submitted before the vertical pass samples its colour texture, which keeps
    // the two passes in order.
    maskAuxHelper_->Submit();
    const TexelSizeBlock vertical = TexelSize(0.0f, 1.0f / static_cast<float>(maskSize.height));
    helper->SetPixelUniforms(&vertical, sizeof(vertical));
    helper->SetTextureAtSlot(maskAuxHelper_->GetColorTexture(), 0);
    DrawFullscreenQuad(*helper, PipelineIndex::GaussianBlur, PremultipliedAlphaState);
    maskHelper_->Submit();
}

void BlurPasses::DrawMaskedImage(RenderContext& context, IRenderImage& image, IRenderImage& mask, float x, float y,
                                 float width, float height) {
    TextureObject* imageTexture = image.GetTexture();
    TextureObject* maskTexture = mask.GetTexture();
    RenderPass* pass = context.GetRenderPass();
    if (imageTexture == nullptr || maskTexture == nullptr || pass == nullptr) return;
    EnsureMaskBlurContexts();
    if (maskHelper_ == nullptr || maskAuxHelper_ == nullptr) return;
    // The blurred mask ends up in the mask helper and is bound at slot 1, beside the image
    // texture, for the MaskedImage pipeline.
    BlurMask(*maskTexture, mask.GetSize());
    TexturedVertexBlock vertex{};
    RenderContext::RectMatrix(x, y, width, height, context.GetScale(), context.GetSize(), vertex.matrix);
    // With s = (1,0,…) and t = (0,1,…), texture coordinates equal the unit-quad coordinates, so
    // the whole image maps onto the rectangle.
    vertex.s[0] = 1.0f;
    vertex.t[1] = 1.0f;
    pass->SetVertexUniforms(&vertex, sizeof(vertex));
    pass->SetTextureAtSlot(maskHelper_->GetColorTexture(), 1);
    DrawTexturedUnitQuad(*pass, PipelineIndex::MaskedImage, imageTexture, PremultipliedAlphaState);
}

void BlurPasses::DrawMaskedBlur(RenderContext& context, IRenderImage& image, IRenderImage& mask) {
    TextureObject* imageTexture = image.GetTexture();
    TextureObject* maskTexture = mask.GetTexture();
    RenderPass* pass = context.GetRenderPass();
    if (imageTexture == nullptr || maskTexture == nullptr || pass == nullptr) return;
    EnsureMaskBlurContexts();
    // Only the main mask helper is needed: the horizontal pass goes into it, and the vertical pass
    // goes straight into the caller's pass.
    RenderPass* helper = maskHelper_ != nullptr ? maskHelper_->GetRenderPass() : nullptr;
    if (helper == nullptr) return;
    const Size2i maskSize = mask.GetSize();
    const TexelSizeBlock texel =
        TexelSize(1.0f / static_cast<float>(maskSize.width), 1.0f / static_cast<float>(maskSize.height));
    const ClearFlag everything = ClearFlag::Color | ClearFlag::Depth | ClearFlag::Stencil;
    // Colour, depth and stencil are all reset so nothing from an earlier BlurMask or frame stays
    // in the helper.
    helper->Clear(kNoColor, everything, 0);
    helper->SetPixelUniforms(&texel, sizeof(texel));
    helper->SetTextureAtSlot(maskTexture, 0);
    helper->SetTextureAtSlot(imageTexture, 1);
    DrawFullscreenQuad(*helper, PipelineIndex::HorizontalMaskedBlur, PremultipliedAlphaState);
    maskHelper_->Submit();
    pass->Clear(kNoColor, everything, 0);
    pass->SetPixelUniforms(&texel, sizeof(texel));
    pass->SetTextureAtSlot(maskHelper_->GetColorTexture(), 0);
    DrawFullscreenQuad(*pass, PipelineIndex::VerticalMaskedBlur, PremultipliedAlphaState);
}

RenderContext* BlurPasses::BoxBlurChain(RenderContext& a, RenderContext& b, const Rect2i& rect,
                                        const BoxBlurParameters& p, int32_t passes) {
    // With blending and stencil off, each pass replaces the destination's pixels instead of
    // compositing over them.
    PipelineStateBlock state = PremultipliedAlphaState;
    state.blendEnable = 0;
    state.stencilEnable = 0;
    // The matrix and texel steps are computed once from a's size and used for passes into both
    // contexts.
    const Size2i size = a.GetSize();
    const auto wa = static_cast<float>(size.width);
    const auto ha = static_cast<float>(size.height);
    TexturedVertexBlock vertex{};
    RenderContext::RectMatrix(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                              static_cast<float>(rect.height), 1.0f, size, vertex.matrix);
    // This maps the unit quad to the rectangle in a's texture: for x 100 and width 200 in an
    // 800-wide context, s runs from 0.125 to 0.375.
    const float s[4] = {static_cast<float>(rect.width) / wa, 0.0f, static_cast<float>(rect.x) / wa, 0.0f};
    const float t[4] = {0.0f, static_cast<float>(rect.height) / ha, static_cast<float>(rect.y) / ha, 0.0f};
    std::memcpy(vertex.s, s, sizeof(s));
    std::memcpy(vertex.t, t, sizeof(t));

    // b is cleared and submitted before the first pass, so later passes that read b find
    // transparent black outside the drawn rectangle.
    if (RenderPass* bPass = b.GetRenderPass()) bPass->Clear(kNoColor, ClearFlag::Color, 0);
    b.Submit();

    const bool haveBlur = GetPipelineTable().GetPipeline(PipelineIndex::Blur) != nullptr;
    RenderContext* source = &a;
    RenderContext* destination = &b;
    // There are 2·passes swaps in all, an even number, so the result always ends back in a.
    for (int32_t axis = 0; axis < 2; ++axis) {
        for (int32_t i = 0; i < passes; ++i) {
            BlurBlock pixel{};
            pixel.stepSize[axis] = axis == 0 ? 1.0f / wa : 1.0f / ha;
            // The first smallPasses passes use smallWidth; for widths 5 and 7 with smallPasses 2
            // and 3 passes, each axis runs 5, 5, 7.
            pixel.steps = i < p.smallPasses ? p.smallWidth : p.largeWidth;
            RenderPass* pass = destination->GetRenderPass();
            // A missing blur pipeline draws nothing, but the passes still alternate.
            if (haveBlur && pass != nullptr) {
                pass->SetUniforms(&vertex, sizeof(vertex), &pixel, sizeof(pixel));
                DrawTexturedUnitQuad(*pass, PipelineIndex::Blur, source->GetColorTexture(), state);
            }
            // Each destination is submitted before the swap so that the next pass samples finished
            // content.
            destination->Submit();
            std::swap(source, destination);
        }
    }
    return source;
}

}  // namespace talvo::render
