#pragma once
// The two blur chains of the renderer and the helper contexts they draw through: the masked-image
// blur (a blurred mask multiplies an image, or a masked picture is blurred) on two small helpers of
// fixed size, and the separable box-blur chain of shadows on a pair that grows with its requests.
// Helpers are made on first use and destroyed by ReleaseContexts (shutdown, device reset).

#include <cstdint>

#include "foundation/base/NonCopyable.h"
#include "foundation/types/IntegerGeometry.h"
#include "render/backend/RenderImage.h"

namespace talvo::render {

class RenderContext;

// A Gaussian of sigma approximated by `passes` box blurs: `smallPasses` of width `smallWidth`, the
// rest of `largeWidth`, on a picture shrunk by `downscale` (halved until the boxes are at most 20
// pixels wide).
struct BoxBlurParameters {
    int32_t smallWidth = 0;
    int32_t largeWidth = 0;
    int32_t smallPasses = 0;
    int32_t downscale = 1;
};
BoxBlurParameters ComputeBoxBlurParameters(double sigma, int32_t passes);

class BlurPasses : NonCopyable {
public:
    static constexpr int32_t kMaskHelperWidth = 256;
    static constexpr int32_t kMaskHelperHeight = 144;

    BlurPasses() = default;
    ~BlurPasses();

    void EnsureMaskBlurContexts();
    // Makes the shadow pair at `size`, or grows both to it when either is smaller.
    void EnsureBlurContexts(const Size2i& size);
    void ReleaseContexts();

    // The image multiplied by a blurred copy of the mask, over the pixel rectangle of `context`.
    // Nothing when either has no texture.
    void DrawMaskedImage(RenderContext& context, IRenderImage& image, IRenderImage& mask, float x, float y,
                         float width, float height);
    // The masked image blurred, over the whole of `context` (its previous content is cleared; it
    // is not submitted here). Nothing when either has no texture.
    void DrawMaskedBlur(RenderContext& context, IRenderImage& image, IRenderImage& mask);
    // Blurs the pixel rectangle of the picture in `a`, alternating between `a` and `b`; returns the
    // context that holds the result.
    RenderContext* BoxBlurChain(RenderContext& a, RenderContext& b, const Rect2i& rect, const BoxBlurParameters& p,
                                int32_t passes);

    RenderContext* GetMaskHelper() const { return maskHelper_; }
    RenderContext* GetMaskAuxHelper() const { return maskAuxHelper_; }
    RenderContext* GetBlurHelper() const { return blurHelper_; }
    RenderContext* GetBlurAuxHelper() const { return blurAuxHelper_; }

private:
    // Two Gaussian passes of the mask into the helpers; the result is in the mask helper.
    void BlurMask(TextureObject& mask, const Size2i& maskSize);

    RenderContext* maskHelper_ = nullptr;
    RenderContext* maskAuxHelper_ = nullptr;
    RenderContext* blurHelper_ = nullptr;
    RenderContext* blurAuxHelper_ = nullptr;
};

}  // namespace talvo::render
