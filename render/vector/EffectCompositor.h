#pragma once
// Draws entities that carry filters or a blend mode: the subtree goes into an offscreen picture of
// the screen rectangle it covers (widened by what its filters spread), each filter turns the picture
// into the next (separable box-blur passes, a colour matrix, a gradient ramp looked up by coverage,
// a convolution kernel), and the last picture is laid over the walk's target with the blend mode,
// under the current masks. Entities without effects never come here, so the
// canvas draws them in its usual batches.
//
// Blend modes that need the colour below copy the target's rectangle under the picture into a
// picture of its own (the copy runs in the target's pass, where that colour is drawn) and combine
// the two in a shader. A layer whose subtree holds alpha or erase blends is drawn into a picture
// too, so that those have something to cut into; elsewhere they are drawn as normal.
//
// What the filters may cost is bounded per placement and per frame (FilterBudget.h).
//
// Pictures come from a pool of offscreen contexts. The target reads a result only when its own pass
// is submitted, so a result stays taken until the next frame begins; the intermediate pictures go
// back to the pool as soon as their passes are submitted.

#include <cstdint>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "foundation/types/IntegerGeometry.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/core/RendererHook.h"
#include "geometry/Effects.h"
#include "render/backend/GeometryNames.h"
#include "render/vector/FilterBudget.h"

namespace talvo::render {

class RenderContext;
class TextureObject;

// Statistics of the frames since the last reset.
struct EffectStatistics {
    int32_t entitiesDrawn = 0;   // entities drawn through a picture
    int32_t picturesMade = 0;    // offscreen contexts created
    int32_t notDrawnBlends = 0;  // blend modes drawn as normal
    int32_t backdropsCopied = 0;  // copies of the colour below a picture
    int32_t placementsFitted = 0;  // placements whose filters were cut to their budget
    int32_t filtersLeftOut = 0;    // filters not drawn as the frame's budget was used up
    int32_t mostFramePasses = 0;   // the most offscreen passes one frame submitted
    int64_t mostFramePassPixels = 0;  // and the most pixels those passes covered
};

// How far, in target pixels, a filter reaches beyond its input on each side along x and y, at
// `pixelsPerUnit` target pixels per unit of the filter's space.
Size2i FilterSpread(const Filter& filter, float pixelsPerUnit);
// How many target pixels further a drawn filter may reach than its reach (FilterReach) says: its
// boxes rounded to whole pixels of a picture shrunk up to kMaxShrink times, the shrinking and the
// growing back, and its offset rounded.
int32_t FilterRoundingPixels(const Filter& filter);

class EffectCompositor final : public IEntityEffectDrawer, public RendererHook, NonCopyable {
public:
    // Installs itself as the canvas's effect drawer and as a renderer hook.
    EffectCompositor(Renderer& renderer, CanvasRenderer& canvas);
    ~EffectCompositor() override;

    void DrawWithEffects(CanvasRenderer& canvas, EntityImpl& entity, const EntityEffects& effects) override;

    void OnBeginFrame(int32_t frameNumber) override;
    void OnReleaseDeviceObjects() override { ReleasePool(); }
    void OnShutdown() override { ReleasePool(); }

    const EffectStatistics& GetStatistics() const { return stats_; }
    void ResetStatistics() { stats_ = EffectStatistics{}; }

private:
    struct Pooled {
        RenderContext* context = nullptr;
        bool stencil = false;
        bool taken = false;
        int32_t lastFrame = 0;  // the last frame that took it
    };

    // The pictures one filter borrows from the pool; every one but the result goes back.
    class Borrowed {
    public:
        Borrowed(EffectCompositor& owner, const Size2i& size) : owner_(owner), size_(size) {}
        RenderContext* Take();
        // A picture taken from the pool elsewhere (a blur's result) that goes back with the rest.
        void Adopt(RenderContext* context) { taken_.push_back(context); }
        void GiveBackAllBut(RenderContext* keep);

    private:
        EffectCompositor& owner_;
        Size2i size_;
        std::vector<RenderContext*> taken_;
    };

    // A free context of at least `size` (grown when smaller), taken; null when none can be had.
    RenderContext* Take(const Size2i& size, bool stencil);
    void Give(RenderContext* context);
    void ReleasePool();
    // Submits one offscreen pass, counted against the frame's budget.
    void SubmitPass(RenderContext& context);
    // Counts filters that the frame's budget leaves out, and says so once.
    void LeaveOutFilters(int32_t count);

    // Applies one filter to the picture in `input` (premultiplied, `size` pixels); returns the
    // taken context that holds the result (`input` itself when the filter does nothing).
    // `content`: the pixels of the picture the subtree and the filters before this one cover.
    RenderContext* ApplyFilter(RenderContext& input, const Filter& filter, float pixelsPerUnit, const Size2i& size,
                               const Rect2i& content);
    RenderContext* ApplyBevel(RenderContext& input, const Filter& filter, float pixelsPerUnit, const Size2i& size);
    RenderContext* ApplyColorMatrix(RenderContext& input, const Filter& filter, const Size2i& size);
    // A gradient glow or bevel, coloured within `reach`.
    RenderContext* ApplyGradientFilter(RenderContext& input, const Filter& filter, float pixelsPerUnit,
                                       const Size2i& size, const Rect2i& reach);
    RenderContext* ApplyConvolution(RenderContext& input, const Filter& filter, float pixelsPerUnit, const Size2i& size,
                                    const Rect2i& content);
    RenderContext* Blur(RenderContext& input, int32_t widthX, int32_t widthY, int32_t passes, const Size2i& size);

    // Walks the entity's subtree into `picture`, whose pixel (0, 0) is the walk's target pixel
    // (originX, originY); `layer`: alpha and erase blends inside cut into it.
    void DrawSubtreeInto(CanvasRenderer& canvas, RenderContext& picture, EntityImpl& entity, int32_t originX,
                         int32_t originY, bool layer);

    Renderer& renderer_;
    CanvasRenderer* canvas_;
    // The pass the walk draws into: where its pixel (0, 0) lies in the outermost target's pixels,
    // and whether it is a layer's picture.
    int32_t passOriginX_ = 0;
    int32_t passOriginY_ = 0;
    bool passIsLayer_ = false;
    std::vector<Pooled> pool_;
    EffectStatistics stats_;
    int32_t frame_ = 0;
    FrameFilterBudget frameBudget_;
    bool warnedPoolFull_ = false;
    bool warnedKernel_ = false;
    bool warnedPlacementBudget_ = false;
    bool warnedFrameBudget_ = false;
};

}  // namespace talvo::render
