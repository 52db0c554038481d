#include "render/vector/EffectCompositor.h"

#include <algorithm>
#include <cmath>

#include "foundation/log/Log.h"
#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/canvas/GradientRamps.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/scene/EntityGroup.h"
#include "render/scene/EntityKind.h"
#include "render/scene/Transforms.h"
#include "render/vector/BlendStates.h"
#include "render/vector/FilterBudget.h"

namespace talvo::render {
namespace {

// Pictures grow in steps, so that a subtree whose size changes a little each frame (a zoom) keeps
// its contexts instead of rebuilding them.
constexpr int32_t kSizeStep = 64;
// No picture beyond this on a side: what lies further out is cut off.
constexpr int32_t kMaxPictureSide = 4096;
// More pictures than this in one frame: the rest draw without effects.
constexpr size_t kMaxPooled = 48;
// Pictures unused for this many frames are destroyed.
constexpr int32_t kIdleFrames = 120;
// Boxes wider than this run on a shrunk picture, shrunk at most this much.
constexpr int32_t kMaxFullResolutionBox = 12;
constexpr int32_t kMaxShrink = 8;
// Box widths beyond this are left at it (a blur wider than a large screen shows nothing more).
constexpr int32_t kMaxBoxWidth = 255;

constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kOpaqueBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};

const ColorTransformBlock kIdentity{.scale = {1.0f, 1.0f, 1.0f, 1.0f}, .offset = {0.0f, 0.0f, 0.0f, 0.0f}};

int32_t RoundUp(int32_t value) { return (value + kSizeStep - 1) / kSizeStep * kSizeStep; }

int32_t BoxWidth(float width) {
    if (!(width > 1.0f)) return 1;
    return std::min(kMaxBoxWidth, static_cast<int32_t>(std::lround(width)));
}

PipelineStateBlock WithBlend(BlendFactorCode source, BlendFactorCode destination) {
    PipelineStateBlock state = PremultipliedAlphaState;
    state.srcBlend = source;
    state.dstBlend = destination;
    return state;
}

// `source`'s colour over the rectangle `rect` of `target` (pixels, rows from the top), moved by
// (dx, dy) target pixels. The two picture the same rectangle, at the same resolution or one a
// fraction of the other.
void DrawPictureIn(RenderContext& target, RenderContext& source, const Rect2i& rect, float dx, float dy,
                   PipelineIndex pipeline, const void* pixelBlock, int32_t pixelSize, const PipelineStateBlock& state) {
    RenderPass* pass = target.GetRenderPass();
    if (pass == nullptr) return;
    const Size2i size = target.GetSize();
    const auto w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    const auto x = static_cast<float>(rect.x), y = static_cast<float>(rect.y);
    const auto rw = static_cast<float>(rect.width), rh = static_cast<float>(rect.height);
    TexturedVertexBlock vertex{};
    RenderContext::RectMatrix(x, y, rw, rh, 1.0f, size, vertex.matrix);
    const float s[4] = {rw / w, 0.0f, (x - dx) / w, 0.0f};
    const float t[4] = {0.0f, rh / h, (y - dy) / h, 0.0f};
    std::copy(s, s + 4, vertex.s);
    std::copy(t, t + 4, vertex.t);
    pass->SetUniforms(&vertex, sizeof(vertex), pixelBlock, pixelSize);
    DrawTexturedUnitQuad(*pass, pipeline, source.GetColorTexture(), state);
}

// The whole of `source` over the whole of `target`.
void DrawPicture(RenderContext& target, RenderContext& source, float dx, float dy, PipelineIndex pipeline,
                 const void* pixelBlock, int32_t pixelSize, const PipelineStateBlock& state) {
    DrawPictureIn(target, source, Rect2i(target.GetSize()), dx, dy, pipeline, pixelBlock, pixelSize, state);
}

void CopyPicture(RenderContext& target, RenderContext& source, float dx, float dy, const ColorTransformBlock& cxform,
                 const PipelineStateBlock& state) {
    DrawPicture(target, source, dx, dy, PipelineIndex::Texture2D, &cxform, sizeof(cxform), state);
}

void ClearPicture(RenderContext& context, const float color[4]) {
    if (RenderPass* pass = context.GetRenderPass()) pass->Clear(color, ClearFlag::Color, 0);
}

// Target pixels per unit of the space the entity is placed in (its parent's), the geometric mean
// of the two axes.
float PixelsPerParentUnit(EntityImpl& entity, const ViewState& view) {
    EntityImpl* parent = entity.GetParent();
    glm::mat4 m = view.viewProjection;
    if (parent != nullptr) {
        parent->UpdateWorldTransform();
        m = CanvasRenderer::ComputeDrawMatrix(*parent, view);
    }
    const double hw = view.viewport.z * 0.5, hh = view.viewport.w * 0.5;
    const double det = (m[0][0] * hw) * (m[1][1] * hh) - (m[1][0] * hw) * (m[0][1] * hh);
    const double w = std::abs(m[3][3]) > 1e-12 ? m[3][3] : 1.0;
    return static_cast<float>(std::sqrt(std::abs(det)) / std::abs(w));
}

// The rectangle of target pixels (rows from the top) that the world bounds cover; empty when
// behind the camera.
bool ProjectBounds(const TBounds2D<double>& bounds, const ViewState& view, glm::dvec2& low, glm::dvec2& high) {
    low = glm::dvec2(1e300);
    high = glm::dvec2(-1e300);
    for (const glm::dvec2& corner : {bounds.min, glm::dvec2(bounds.max.x, bounds.min.y), bounds.max,
                                     glm::dvec2(bounds.min.x, bounds.max.y)}) {
        const glm::dvec4 clip = view.viewProjection * glm::dvec4(corner, 0.0, 1.0);
        if (!(clip.w > 1e-9)) return false;
        const glm::dvec2 pixel(view.viewport.x + (clip.x / clip.w + 1.0) * 0.5 * view.viewport.z,
                               view.viewport.y + (1.0 - clip.y / clip.w) * 0.5 * view.viewport.w);
        low = glm::min(low, pixel);
        high = glm::max(high, pixel);
    }
    return true;
}

// Whether a blend below the entity cuts into what it is drawn over (alpha, erase).
bool HoldsLayerCutter(EntityImpl& entity) {
    if (!HasChildList(entity.GetKind())) return false;
    auto& group = static_cast<EntityGroupImpl&>(entity);
    for (IntrusiveListNode* node = group.GetChildList()->next; node != group.GetChildList(); node = node->next) {
        EntityImpl& child = *EntityImpl::FromSiblingNode(node);
        const EntityEffects* effects = child.GetEffects();
        if (effects != nullptr && (effects->blendMode == BlendMode::Alpha || effects->blendMode == BlendMode::Erase)) {
            return true;
        }
        if (HoldsLayerCutter(child)) return true;
    }
    return false;
}

// `rect` widened by `by` on each side and cut to a picture of `limit`.
Rect2i Grown(const Rect2i& rect, const Size2i& by, const Size2i& limit) {
    const int32_t x0 = std::max(0, rect.x - by.width), y0 = std::max(0, rect.y - by.height);
    const int32_t x1 = std::min(limit.width, rect.x + rect.width + by.width);
    const int32_t y1 = std::min(limit.height, rect.y + rect.height + by.height);
    return Rect2i(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

bool DrawnKernel(const Filter& filter) {
    const int32_t taps = int32_t{filter.kernelWidth} * filter.kernelHeight;
    return taps > 0 && geometry::KernelWithinDrawnTaps(filter.kernelWidth, filter.kernelHeight) &&
           filter.kernel.size() == static_cast<size_t>(taps);
}

// How far a filter's output reaches beyond its input (a convolution keeps its input's rectangle).
Size2i FilterGrowth(const Filter& filter, float pixelsPerUnit) {
    return filter.kind == FilterKind::Convolution ? Size2i(0, 0) : FilterSpread(filter, pixelsPerUnit);
}

}  // namespace

Size2i FilterSpread(const Filter& filter, float pixelsPerUnit) {
    const int32_t passes = FilterPassCount(filter);
    // Each box pass reaches half its width further.
    const int32_t x = passes * (BoxWidth(filter.blurX * pixelsPerUnit) / 2 + 1);
    const int32_t y = passes * (BoxWidth(filter.blurY * pixelsPerUnit) / 2 + 1);
    if (filter.kind == FilterKind::ColorMatrix) return {0, 0};
    if (filter.kind == FilterKind::Convolution) {
        // Not an output that grows, but what lies up to half a kernel off screen reads into it.
        if (!DrawnKernel(filter)) return {0, 0};
        const float step = std::max(pixelsPerUnit, 0.0f);
        return {static_cast<int32_t>(std::ceil(static_cast<float>(filter.kernelWidth / 2) * step)) + 1,
                static_cast<int32_t>(std::ceil(static_cast<float>(filter.kernelHeight / 2) * step)) + 1};
    }
    if (filter.kind == FilterKind::Blur || filter.kind == FilterKind::Glow) return {x, y};
    const float d = std::abs(filter.distance) * pixelsPerUnit;
    const auto offsetX = static_cast<int32_t>(std::ceil(std::abs(std::cos(filter.angle)) * d));
    const auto offsetY = static_cast<int32_t>(std::ceil(std::abs(std::sin(filter.angle)) * d));
    return {x + offsetX, y + offsetY};
}

int32_t FilterRoundingPixels(const Filter& filter) {
    if (geometry::FilterReach(filter) == glm::vec2(0.0f)) return 0;
    // A box of a shrunk picture is rounded by up to half a shrunk pixel on each side.
    return FilterPassCount(filter) * (kMaxShrink / 2 + 1) + kMaxShrink + 1;
}

EffectCompositor::EffectCompositor(Renderer& renderer, CanvasRenderer& canvas) : renderer_(renderer), canvas_(&canvas) {
    renderer_.AddHook(this);
    canvas_->SetEffectDrawer(this);
}

EffectCompositor::~EffectCompositor() {
    if (canvas_ != nullptr && canvas_->GetEffectDrawer() == this) canvas_->SetEffectDrawer(nullptr);
    ReleasePool();
    renderer_.RemoveHook(this);
}

void EffectCompositor::OnBeginFrame(int32_t frameNumber) {
    frame_ = frameNumber;
    frameBudget_.BeginFrame();
    // Sizes not asked for in a while (a zoom passed through them) are let go of.
    for (size_t i = pool_.size(); i-- > 0;) {
        Pooled& p = pool_[i];
        p.taken = false;
        if (frameNumber - p.lastFrame > kIdleFrames && renderer_.IsInitialized()) {
            renderer_.DestroyRenderContext(p.context);
            pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void EffectCompositor::SubmitPass(RenderContext& context) {
    context.Submit();
    const Size2i size = context.GetSize();
    frameBudget_.CountPass(int64_t{size.width} * size.height);
    stats_.mostFramePasses = std::max(stats_.mostFramePasses, frameBudget_.GetPasses());
    stats_.mostFramePassPixels = std::max(stats_.mostFramePassPixels, frameBudget_.GetPixels());
}

void EffectCompositor::LeaveOutFilters(int32_t count) {
    stats_.filtersLeftOut += count;
    if (!warnedFrameBudget_) {
        log::Warn("EffectCompositor: the filters of this frame have used up their %d offscreen passes or %d megapixels; "
                  "the filters that follow are left out",
                  kMaxFramePasses, static_cast<int32_t>(kMaxFramePassPixels >> 20));
    }
    warnedFrameBudget_ = true;
}

RenderContext* EffectCompositor::Take(const Size2i& size, bool stencil) {
    // One of that size, else a new one; only a full pool makes a free one over to that size (a
    // new framebuffer either way, but the pool keeps one of each size in use).
    Pooled* exact = nullptr;
    Pooled* other = nullptr;
    for (Pooled& p : pool_) {
        if (p.taken || p.stencil != stencil) continue;
        if (p.context->GetSize() == size) {
            exact = &p;
            break;
        }
        if (other == nullptr) other = &p;
    }
    Pooled* found = exact != nullptr ? exact : (pool_.size() >= kMaxPooled ? other : nullptr);
    if (found == nullptr) {
        if (pool_.size() >= kMaxPooled) {
            if (!warnedPoolFull_) log::Warn("EffectCompositor: more than %d pictures in a frame; the rest draw without effects",
                                            static_cast<int32_t>(kMaxPooled));
            warnedPoolFull_ = true;
            return nullptr;
        }
        RenderContextDesc desc;
        desc.name = stencil ? "Effect picture" : "Effect pass";
        desc.stencil = stencil;
        desc.depth = stencil;
        if (stencil && renderer_.HasBackend() && renderer_.GetBackend()->GetDeviceCaps().multisampling) {
            desc.multisampleLevel = 1;
        }
        RenderContext* context = renderer_.CreateRenderContext(size, desc);
        if (context == nullptr) return nullptr;
        ++stats_.picturesMade;
        pool_.push_back(Pooled{context, stencil, true, frame_});
        return context;
    }
    if (found->context->GetSize() != size) found->context->SetSize(size);
    found->taken = true;
    found->lastFrame = frame_;
    return found->context;
}

RenderContext* EffectCompositor::Borrowed::Take() {
    RenderContext* context = owner_.Take(size_, false);
    if (context != nullptr) taken_.push_back(context);
    return context;
}

void EffectCompositor::Borrowed::GiveBackAllBut(RenderContext* keep) {
    for (RenderContext* context : taken_) {
        if (context != keep) owner_.Give(context);
    }
}

void EffectCompositor::Give(RenderContext* context) {
    for (Pooled& p : pool_) {
        if (p.context == context) p.taken = false;
    }
}

void EffectCompositor::ReleasePool() {
    if (renderer_.IsInitialized()) {
        for (Pooled& p : pool_) renderer_.DestroyRenderContext(p.context);
    }
    pool_.clear();
}

RenderContext* EffectCompositor::Blur(RenderContext& input, int32_t widthX, int32_t widthY, int32_t passes,
                                      const Size2i& size) {
    if (widthX <= 1 && widthY <= 1) return &input;
    // Wide boxes run on a picture shrunk by 2, 4 or 8 with boxes as much narrower: the result is
    // as smooth, for a fraction of the taps.
    int32_t shrink = 1;
    while (std::max(widthX, widthY) / shrink > kMaxFullResolutionBox && shrink < kMaxShrink) shrink *= 2;
    const Size2i blurSize(size.width / shrink, size.height / shrink);
    if (shrink > 1) {
        widthX = std::max(1, static_cast<int32_t>(std::lround(static_cast<double>(widthX) / shrink)));
        widthY = std::max(1, static_cast<int32_t>(std::lround(static_cast<double>(widthY) / shrink)));
    }
    RenderContext* a = Take(blurSize, false);
    RenderContext* b = Take(blurSize, false);
    if (a == nullptr || b == nullptr) {
        Give(a);
        Give(b);
        return &input;
    }
    RenderContext* source = &input;
    RenderContext* destination = a;
    if (shrink > 1) {
        // One bilinear tap per pixel: an average of 2 x 2 pixels at a shrink of 2; larger shrinks
        // skip pixels, which their wide boxes smooth over.
        CopyPicture(*a, input, 0.0f, 0.0f, kIdentity, OpaqueState);
        SubmitPass(*a);
        source = a;
        destination = b;
    }
    for (int32_t axis = 0; axis < 2; ++axis) {
        const int32_t width = axis == 0 ? widthX : widthY;
        if (width <= 1) continue;
        for (int32_t i = 0; i < passes; ++i) {
            BlurBlock block{};
            block.stepSize[axis] = 1.0f / static_cast<float>(axis == 0 ? blurSize.width : blurSize.height);
            block.steps = width;
            DrawPicture(*destination, *source, 0.0f, 0.0f, PipelineIndex::BoxBlur, &block, sizeof(block), OpaqueState);
            SubmitPass(*destination);
            source = destination;
            destination = destination == a ? b : a;
        }
    }
    Give(destination);
    return source;
}

RenderContext* EffectCompositor::ApplyFilter(RenderContext& input, const Filter& filter, float pixelsPerUnit,
                                             const Size2i& size, const Rect2i& content) {
    const int32_t widthX = BoxWidth(filter.blurX * pixelsPerUnit);
    const int32_t widthY = BoxWidth(filter.blurY * pixelsPerUnit);
    const int32_t passes = FilterPassCount(filter);
    if (filter.kind == FilterKind::Blur) return Blur(input, widthX, widthY, passes, size);
    if (filter.kind == FilterKind::Bevel) return ApplyBevel(input, filter, pixelsPerUnit, size);
    if (filter.kind == FilterKind::ColorMatrix) return ApplyColorMatrix(input, filter, size);
    if (filter.kind == FilterKind::GradientGlow || filter.kind == FilterKind::GradientBevel) {
        const Rect2i reach = Grown(content, FilterSpread(filter, pixelsPerUnit), size);
        return ApplyGradientFilter(input, filter, pixelsPerUnit, size, reach);
    }
    if (filter.kind == FilterKind::Convolution) return ApplyConvolution(input, filter, pixelsPerUnit, size, content);

    Borrowed borrowed(*this, size);

    // Coverage: the picture's alpha, or for an inner effect the alpha of what lies outside it
    // (everything beyond the picture counts as outside).
    RenderContext* coverage = &input;
    if (filter.inner) {
        coverage = borrowed.Take();
        if (coverage == nullptr) return &input;
        ClearPicture(*coverage, kOpaqueBlack);
        CopyPicture(*coverage, input, 0.0f, 0.0f, kIdentity, WithBlend(BlendFactorCode::Zero, BlendFactorCode::InvSrcAlpha));
        SubmitPass(*coverage);
    }
    RenderContext* blurred = Blur(*coverage, widthX, widthY, passes, size);
    if (blurred != coverage && blurred != &input) borrowed.Adopt(blurred);
    if (filter.strength != 1.0f) {
        RenderContext* strong = borrowed.Take();
        if (strong == nullptr) {
            borrowed.GiveBackAllBut(nullptr);
            return &input;
        }
        // Only alpha counts from here on; writing it clamps the strengthened coverage to 1.
        const ColorTransformBlock strength{.scale = {0.0f, 0.0f, 0.0f, std::max(0.0f, filter.strength)},
                                           .offset = {0.0f, 0.0f, 0.0f, 0.0f}};
        CopyPicture(*strong, *blurred, 0.0f, 0.0f, strength, OpaqueState);
        SubmitPass(*strong);
        blurred = strong;
    }

    RenderContext* result = borrowed.Take();
    if (result == nullptr) {
        borrowed.GiveBackAllBut(nullptr);
        return &input;
    }
    const float distance = filter.kind == FilterKind::DropShadow ? filter.distance * pixelsPerUnit : 0.0f;
    const float dx = std::cos(filter.angle) * distance;
    const float dy = std::sin(filter.angle) * distance;
    const Color& c = filter.color;
    const ColorTransformBlock tint{.scale = {0.0f, 0.0f, 0.0f, c.a}, .offset = {c.r, c.g, c.b, 0.0f}};
    ClearPicture(*result, kTransparent);
    if (!filter.inner) {
        CopyPicture(*result, *blurred, dx, dy, tint, PremultipliedAlphaState);
        if (filter.knockout) {
            CopyPicture(*result, input, 0.0f, 0.0f, kIdentity, WithBlend(BlendFactorCode::Zero, BlendFactorCode::InvSrcAlpha));
        } else if (!filter.hideObject) {
            CopyPicture(*result, input, 0.0f, 0.0f, kIdentity, PremultipliedAlphaState);
        }
    } else {
        RenderContext* shadow = borrowed.Take();
        if (shadow == nullptr) {
            borrowed.GiveBackAllBut(nullptr);
            return &input;
        }
        ClearPicture(*shadow, kTransparent);
        CopyPicture(*shadow, *blurred, dx, dy, tint, OpaqueState);
        CopyPicture(*shadow, input, 0.0f, 0.0f, kIdentity, WithBlend(BlendFactorCode::Zero, BlendFactorCode::SrcAlpha));
        SubmitPass(*shadow);
        if (!filter.knockout && !filter.hideObject) {
            CopyPicture(*result, input, 0.0f, 0.0f, kIdentity, PremultipliedAlphaState);
        }
        CopyPicture(*result, *shadow, 0.0f, 0.0f, kIdentity, PremultipliedAlphaState);
    }
    SubmitPass(*result);
    borrowed.GiveBackAllBut(result);
    return result;
}

RenderContext* EffectCompositor::ApplyBevel(RenderContext& input, const Filter& filter, float pixelsPerUnit,
                                            const Size2i& size) {
    Borrowed borrowed(*this, size);
    RenderContext* blurred = Blur(input, BoxWidth(filter.blurX * pixelsPerUnit), BoxWidth(filter.blurY * pixelsPerUnit),
                                  FilterPassCount(filter), size);
    if (blurred != &input) borrowed.Adopt(blurred);
    const float distance = filter.distance * pixelsPerUnit;
    const float dx = std::cos(filter.angle) * distance;
    const float dy = std::sin(filter.angle) * distance;
    PipelineStateBlock subtract = WithBlend(BlendFactorCode::One, BlendFactorCode::One);
    subtract.blendOp = BlendOpCode::ReverseSubtract;
    const ColorTransformBlock strength{.scale = {0.0f, 0.0f, 0.0f, std::max(0.0f, filter.strength)},
                                       .offset = {0.0f, 0.0f, 0.0f, 0.0f}};

    // The blurred coverage moved against the angle minus moved along it marks the edges that face
    // against the angle: they take the shadow colour, the opposite edges the highlight.
    RenderContext* bevel = borrowed.Take();
    RenderContext* side = borrowed.Take();
    RenderContext* strong = borrowed.Take();
    RenderContext* result = borrowed.Take();
    if (bevel == nullptr || side == nullptr || strong == nullptr || result == nullptr) {
        borrowed.GiveBackAllBut(nullptr);
        return &input;
    }
    ClearPicture(*bevel, kTransparent);
    for (int32_t lit = 0; lit < 2; ++lit) {
        const float sign = lit == 0 ? -1.0f : 1.0f;
        ClearPicture(*side, kTransparent);
        CopyPicture(*side, *blurred, sign * dx, sign * dy, kIdentity, OpaqueState);
        CopyPicture(*side, *blurred, -sign * dx, -sign * dy, kIdentity, subtract);
        SubmitPass(*side);
        // Strengthened apart from the tint, so that the coverage clamps before it is coloured.
        CopyPicture(*strong, *side, 0.0f, 0.0f, strength, OpaqueState);
        SubmitPass(*strong);
        const Color& c = lit == 0 ? filter.color : filter.highlight;
        const ColorTransformBlock tint{.scale = {0.0f, 0.0f, 0.0f, c.a}, .offset = {c.r, c.g, c.b, 0.0f}};
        CopyPicture(*bevel, *strong, 0.0f, 0.0f, tint, PremultipliedAlphaState);
        // Before the next side draws over `side` and `strong`.
        SubmitPass(*bevel);
    }
    // Inside the outline, outside it, or both.
    if (!filter.onTop) {
        CopyPicture(*bevel, input, 0.0f, 0.0f, kIdentity,
                    WithBlend(BlendFactorCode::Zero, filter.inner ? BlendFactorCode::SrcAlpha : BlendFactorCode::InvSrcAlpha));
    }
    SubmitPass(*bevel);
    ClearPicture(*result, kTransparent);
    if (!filter.knockout && !filter.hideObject) {
        CopyPicture(*result, input, 0.0f, 0.0f, kIdentity, PremultipliedAlphaState);
    }
    CopyPicture(*result, *bevel, 0.0f, 0.0f, kIdentity, PremultipliedAlphaState);
    SubmitPass(*result);
    borrowed.GiveBackAllBut(result);
    return result;
}

RenderContext* EffectCompositor::ApplyColorMatrix(RenderContext& input, const Filter& filter, const Size2i& size) {
    Borrowed borrowed(*this, size);
    RenderContext* result = borrowed.Take();
    if (result == nullptr) return &input;
    ColorMatrixBlock block{};
    float* rows[4] = {block.red, block.green, block.blue, block.alpha};
    for (size_t row = 0; row < 4; ++row) {
        for (size_t column = 0; column < 4; ++column) rows[row][column] = filter.matrix[row * 5 + column];
        block.offset[row] = filter.matrix[row * 5 + 4] / 255.0f;
    }
    DrawPicture(*result, input, 0.0f, 0.0f, PipelineIndex::ColorMatrix, &block, sizeof(block), OpaqueState);
    SubmitPass(*result);
    return result;
}

RenderContext* EffectCompositor::ApplyGradientFilter(RenderContext& input, const Filter& filter, float pixelsPerUnit,
                                                     const Size2i& size, const Rect2i& reach) {
    if (filter.stops.empty() || reach.width <= 0 || reach.height <= 0) return &input;
    Gradient gradient;
    gradient.stops = filter.stops;
    // No row when the atlas is full (it says so): the filter is left out.
    const GradientRampRow ramp = GradientRamps::Get().Acquire(gradient);
    if (ramp.texture == nullptr) return &input;
    const bool bevel = filter.kind == FilterKind::GradientBevel;
    Borrowed borrowed(*this, size);

    // A glow's coverage as the plain glow's; a bevel reads the plain coverage on both sides.
    RenderContext* coverage = &input;
    if (filter.inner && !bevel) {
        coverage = borrowed.Take();
        if (coverage == nullptr) return &input;
        ClearPicture(*coverage, kOpaqueBlack);
        CopyPicture(*coverage, input, 0.0f, 0.0f, kIdentity, WithBlend(BlendFactorCode::Zero, BlendFactorCode::InvSrcAlpha));
        SubmitPass(*coverage);
    }
    RenderContext* blurred = Blur(*coverage, BoxWidth(filter.blurX * pixelsPerUnit),
                                  BoxWidth(filter.blurY * pixelsPerUnit), FilterPassCount(filter), size);
    if (blurred != coverage && blurred != &input) borrowed.Adopt(blurred);
    RenderContext* effect = borrowed.Take();
    RenderContext* result = borrowed.Take();
    if (effect == nullptr || result == nullptr) {
        borrowed.GiveBackAllBut(nullptr);
        return &input;
    }
    const float distance = filter.distance * pixelsPerUnit;
    GradientFilterBlock block{};
    block.offset[0] = std::cos(filter.angle) * distance / static_cast<float>(size.width);
    block.offset[1] = std::sin(filter.angle) * distance / static_cast<float>(size.height);
    block.strength = std::max(0.0f, filter.strength);
    block.rampV = ramp.v;
    block.bevel = bevel ? 1 : 0;
    // Only the filter's reach is coloured: a ramp whose ends are not transparent colours all of it.
    ClearPicture(*effect, kTransparent);
    if (RenderPass* pass = effect->GetRenderPass()) pass->SetTextureAtSlot(ramp.texture, 1, TextureWrap::Clamp);
    DrawPictureIn(*effect, *blurred, reach, 0.0f, 0.0f, PipelineIndex::GradientFilter, &block, sizeof(block),
                  OpaqueState);
    // Inside the outline, outside it, or over all of it.
    const bool outer = !filter.inner && !filter.onTop;
    if (filter.inner && !filter.onTop) {
        CopyPicture(*effect, input, 0.0f, 0.0f, kIdentity, WithBlend(BlendFactorCode::Zero, BlendFactorCode::SrcAlpha));
    } else if (outer && (bevel || filter.knockout)) {
        CopyPicture(*effect, input, 0.0f, 0.0f, kIdentity, WithBlend(BlendFactorCode::Zero, BlendFactorCode::InvSrcAlpha));
    }
    SubmitPass(*effect);

    const bool showObject = !filter.knockout && !filter.hideObject;
    ClearPicture(*result, kTransparent);
    if (outer) {
        CopyPicture(*result, *effect, 0.0f, 0.0f, kIdentity, PremultipliedAlphaState);
        if (showObject) CopyPicture(*result, input, 0.0f, 0.0f, kIdentity, PremultipliedAlphaState);
    } else {
        if (showObject) CopyPicture(*result, input, 0.0f, 0.0f, kIdentity, PremultipliedAlphaState);
        CopyPicture(*result, *effect, 0.0f, 0.0f, kIdentity, PremultipliedAlphaState);
    }
    SubmitPass(*result);
    borrowed.GiveBackAllBut(result);
    return result;
}

RenderContext* EffectCompositor::ApplyConvolution(RenderContext& input, const Filter& filter, float pixelsPerUnit,
                                                  const Size2i& size, const Rect2i& content) {
    if (!DrawnKernel(filter)) {
        // A file may ask for up to 255 x 255 taps per pixel; such kernels are left out.
        if (!warnedKernel_) {
            log::Warn("EffectCompositor: a convolution kernel of %d x %d is not drawn (more than %d factors, or not as "
                      "many as its size)",
                      int32_t{filter.kernelWidth}, int32_t{filter.kernelHeight}, kMaxConvolutionTaps);
        }
        warnedKernel_ = true;
        return &input;
    }
    if (content.width <= 0 || content.height <= 0) return &input;
    Borrowed borrowed(*this, size);
    RenderContext* result = borrowed.Take();
    if (result == nullptr) return &input;
    const auto finite = [](float v, float otherwise) { return std::isfinite(v) ? v : otherwise; };
    ConvolutionBlock block{};
    for (size_t i = 0; i < filter.kernel.size(); ++i) block.kernel[i / 4][i % 4] = finite(filter.kernel[i], 0.0f);
    const Color& d = filter.color;
    const float defaultColor[4] = {d.r, d.g, d.b, d.a};
    std::copy(defaultColor, defaultColor + 4, block.defaultColor);
    const auto w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    block.bounds[0] = (static_cast<float>(content.x) + 0.5f) / w;
    block.bounds[1] = (static_cast<float>(content.y) + 0.5f) / h;
    block.bounds[2] = (static_cast<float>(content.x + content.width) - 0.5f) / w;
    block.bounds[3] = (static_cast<float>(content.y + content.height) - 0.5f) / h;
    // A tap per pixel of the filter's own space.
    const float step = pixelsPerUnit > 0.0f ? pixelsPerUnit : 1.0f;
    block.step[0] = step / w;
    block.step[1] = step / h;
    const float divisor = finite(filter.divisor, 0.0f);
    block.divisor = divisor != 0.0f ? divisor : 1.0f;
    block.bias = finite(filter.bias, 0.0f) / 255.0f;
    block.width = filter.kernelWidth;
    block.height = filter.kernelHeight;
    block.clamp = filter.clamp ? 1 : 0;
    block.preserveAlpha = filter.preserveAlpha ? 1 : 0;
    ClearPicture(*result, kTransparent);
    DrawPictureIn(*result, input, content, 0.0f, 0.0f, PipelineIndex::Convolution, &block, sizeof(block), OpaqueState);
    SubmitPass(*result);
    return result;
}

void EffectCompositor::DrawSubtreeInto(CanvasRenderer& canvas, RenderContext& picture, EntityImpl& entity,
                                       int32_t originX, int32_t originY, bool layer) {
    const int32_t outerX = passOriginX_, outerY = passOriginY_;
    const bool outerLayer = passIsLayer_;
    passOriginX_ = originX;
    passOriginY_ = originY;
    passIsLayer_ = layer;
    canvas.DrawSubtreeInto(picture, entity, originX, originY);
    passOriginX_ = outerX;
    passOriginY_ = outerY;
    passIsLayer_ = outerLayer;
}

void EffectCompositor::DrawWithEffects(CanvasRenderer& canvas, EntityImpl& entity, const EntityEffects& effects) {
    RenderPass* target = canvas.GetCurrentPass();
    const ViewState* view = canvas.GetCurrentView();
    if (target == nullptr || view == nullptr) return;
    BlendComposite blend = CompositeFor(effects.blendMode);
    // Alpha and erase outside a layer have nothing to cut into.
    if (blend.cutsLayer && !passIsLayer_) {
        blend = CompositeFor(BlendMode::Normal);
        blend.drawn = false;
    }
    if (!blend.drawn) ++stats_.notDrawnBlends;
    // A layer makes a picture only for what cuts into it; a blend mode drawn as normal needs none.
    const bool layer = effects.blendMode == BlendMode::Layer && HoldsLayerCutter(entity);
    if (effects.filters.empty() && (!blend.drawn || (effects.blendMode == BlendMode::Layer && !layer))) {
        canvas.DrawEntityAndChildren(entity);
        return;
    }
    // The picture and its copy over white or the colour below.
    constexpr int32_t kPicturePasses = 2;
    if (!frameBudget_.Allows(kPicturePasses)) {
        // No picture is left for this frame: drawn as it is.
        LeaveOutFilters(static_cast<int32_t>(effects.filters.size()));
        canvas.DrawEntityAndChildren(entity);
        return;
    }
    entity.UpdateWorldTransform();
    // What the subtree draws, before these filters spread it.
    glm::dvec2 low, high;
    if (!ProjectBounds(TransformBounds(entity.GetWorldTransformRef(), entity.GetDrawnBounds()), *view, low, high)) return;

    const float pixelsPerUnit = PixelsPerParentUnit(entity, *view);
    const FittedFilters fitted = FitFiltersToPlacement(effects.filters);
    if (fitted.cut) {
        ++stats_.placementsFitted;
        if (!warnedPlacementBudget_) {
            log::Warn("EffectCompositor: a placement asks for %d filters with more than %d box passes; at most %d filters "
                      "and %d passes are drawn",
                      static_cast<int32_t>(effects.filters.size()), kMaxBoxPassesPerPlacement,
                      static_cast<int32_t>(kMaxFiltersPerPlacement), kMaxBoxPassesPerPlacement);
        }
        warnedPlacementBudget_ = true;
    }
    const std::vector<Filter>& filters = fitted.filters;
    Size2i spread(0, 0);
    for (const Filter& filter : filters) {
        const Size2i s = FilterSpread(filter, pixelsPerUnit);
        spread.width += s.width;
        spread.height += s.height;
    }
    // What lies off screen still spreads into it, up to the filters' reach but no further than
    // the margin: the picture stays about the size of the view however far the filters reach.
    const glm::vec4& v = view->viewport;
    const double sx = spread.width, sy = spread.height;
    const double mx = std::min(sx, double{kMaxOffscreenMargin}), my = std::min(sy, double{kMaxOffscreenMargin});
    const double x0 = std::max(std::floor(low.x) - sx, std::floor(double{v.x}) - mx);
    const double y0 = std::max(std::floor(low.y) - sy, std::floor(double{v.y}) - my);
    const double x1 = std::min(std::ceil(high.x) + sx, std::ceil(double{v.x} + v.z) + mx);
    const double y1 = std::min(std::ceil(high.y) + sy, std::ceil(double{v.y} + v.w) + my);
    if (!(x1 > x0 && y1 > y0)) return;
    const auto originX = static_cast<int32_t>(x0);
    const auto originY = static_cast<int32_t>(y0);
    const Size2i size(RoundUp(std::min(static_cast<int32_t>(x1 - x0), kMaxPictureSide)),
                      RoundUp(std::min(static_cast<int32_t>(y1 - y0), kMaxPictureSide)));

    RenderContext* picture = Take(size, true);
    if (picture == nullptr) {
        canvas.DrawEntityAndChildren(entity);
        return;
    }
    DrawSubtreeInto(canvas, *picture, entity, originX, originY, layer);
    SubmitPass(*picture);
    RenderContext* current = picture;
    // The subtree's own pixels in the picture (cut to it before leaving floating point: far off
    // screen the bounds lie beyond any integer), widened by each filter in turn.
    const auto inPicture = [](double value, double origin, int32_t side) {
        return static_cast<int32_t>(std::clamp(value - origin, 0.0, static_cast<double>(side)));
    };
    const int32_t cx0 = inPicture(std::floor(low.x), x0, size.width);
    const int32_t cy0 = inPicture(std::floor(low.y), y0, size.height);
    Rect2i content(cx0, cy0, inPicture(std::ceil(high.x), x0, size.width) - cx0,
                   inPicture(std::ceil(high.y), y0, size.height) - cy0);
    for (size_t i = 0; i < filters.size(); ++i) {
        if (!frameBudget_.Allows(FilterPassEstimate(filters[i]) + kPicturePasses - 1)) {
            LeaveOutFilters(static_cast<int32_t>(filters.size() - i));
            break;
        }
        const Filter& filter = filters[i];
        RenderContext* next = ApplyFilter(*current, filter, pixelsPerUnit, size, content);
        if (next != current) Give(current);
        current = next;
        content = Grown(content, FilterGrowth(filter, pixelsPerUnit), size);
    }
    ++stats_.entitiesDrawn;

    // Laid over the target in its viewport's pixels.
    if (blend.overWhite) {
        if (RenderContext* white = Take(size, false)) {
            const float opaqueWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            ClearPicture(*white, opaqueWhite);
            CopyPicture(*white, *current, 0.0f, 0.0f, kIdentity, PremultipliedAlphaState);
            SubmitPass(*white);
            Give(current);
            current = white;
        }
    }
    PipelineStateBlock state = canvas.GetCurrentDrawState();
    ApplyBlend(blend, state);
    // Alpha scales what lies below only under the entity, not over the rest of the picture.
    float width = static_cast<float>(size.width), height = static_cast<float>(size.height);
    if (blend.cutsLayer && filters.empty()) {
        width = std::min(width, static_cast<float>(std::ceil(high.x) - originX));
        height = std::min(height, static_cast<float>(std::ceil(high.y) - originY));
    }
    TexturedVertexBlock vertex{};
    RenderContext::RectMatrix(static_cast<float>(originX) - v.x, static_cast<float>(originY) - v.y, width, height, 1.0f,
                              Size2i(static_cast<int32_t>(v.z + 0.5f), static_cast<int32_t>(v.w + 0.5f)), vertex.matrix);
    vertex.s[0] = width / static_cast<float>(size.width);
    vertex.t[1] = height / static_cast<float>(size.height);
    if (blend.needsBackdrop) {
        // The colour below, copied where the target's pass has drawn it; the copy stays taken
        // until that pass has run.
        RenderContext* backdrop = Take(size, false);
        if (backdrop != nullptr) {
            target->CopyTarget(backdrop->GetFramebuffer(), originX - passOriginX_, originY - passOriginY_, size.width,
                               size.height);
            ++stats_.backdropsCopied;
            const BackdropBlendBlock block{.mode = static_cast<int32_t>(blend.backdrop), .pad = {}};
            target->SetUniforms(&vertex, sizeof(vertex), &block, sizeof(block));
            target->SetTextureAtSlot(backdrop->GetColorTexture(), 1);
            DrawTexturedUnitQuad(*target, PipelineIndex::BackdropBlend, current->GetColorTexture(), state);
            return;
        }
        ++stats_.notDrawnBlends;
    }
    target->SetUniforms(&vertex, sizeof(vertex), &blend.cxform, sizeof(blend.cxform));
    DrawTexturedUnitQuad(*target, PipelineIndex::Texture2D, current->GetColorTexture(), state);
}

}  // namespace talvo::render
