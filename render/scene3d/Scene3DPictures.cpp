// The pictures a 3D scene keeps between frames: the blurred drop shadow of a card and the
// anti-aliased rendering of a shape model, each drawn off-screen only when it is invalid, was
// evicted or is needed larger than it is.

#include <algorithm>
#include <cstring>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include "foundation/types/Affine2D.h"
#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/BlurPasses.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/canvas/ShapeDraws.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/gpu/MeshManager.h"
#include "render/models/ShapeModel.h"
#include "render/scene/Projection.h"
#include "render/scene3d/Scene3DRenderer.h"

namespace talvo::render {

namespace {

// Used both to size the blur and to run the chain, so the two always agree on the pass count.
constexpr int32_t kBlurPasses = 3;
// Floor for the longer side of a shape's cached picture, so a card seen small still gets a picture
// at least 64 pixels long.
constexpr int32_t kMinShapeCacheSide = 64;

// Smallest power of two not below n, capped at 2^30: any n up to 1 gives 1, 300 gives 512, and 512
// gives 512.
int32_t NextPowerOfTwo(double n) {
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

// An orthographic view over `region` (y down) into a viewport of `width` x `height` pixels.
SceneView3D OrthographicView(const TBounds2D<float>& region, int32_t width, int32_t height) {
    ViewParams params;
    // Bottom and top are passed as max.y and min.y to flip y, and the depth range of -1 to 1 holds
    // geometry at z = 0.
    params.camera.SetOrthographic(region.min.x, region.max.x, region.max.y, region.min.y, -1.0, 1.0);
    params.viewport = glm::vec4(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    return MakeSceneView3D(params, 1.0f);
}

// The entity's id plus a suffix names the picture, which keeps an entity's shadow apart from its
// cached rendering.
Image* MakePicture(const Entity3D& entity, const char* suffix) {
    return GetImageManager().CreateImage(std::to_string(entity.GetId()) + suffix, true, TextureFormat::RGBA8Alt,
                                         TextureWrap::Clamp, TextureFilter::Linear, ImageFlag::None);
}

}  // namespace

void Scene3DRenderer::RenderShadow3D(Entity3D& entity, const SceneView3D& view, const PipelineStateBlock& state) {
    DropShadow3D& shadow = entity.GetShadow();
    // The picture is made on first use and kept across frames. If creation fails, the shadow is
    // skipped this frame and creation is tried again on the next.
    if (shadow.picture == nullptr) shadow.picture = MakePicture(entity, "_shadow");
    if (shadow.picture == nullptr) return;
    if (!shadow.pictureValid || shadow.picture->GetTexture() == nullptr) {
        if (!UpdateShadowPicture(entity, view)) {
            // Drawn again on a later frame, once what it shows is there.
            result_.contentPending = true;
            return;
        }
    }
    TextureObject* texture = shadow.picture->GetTexture();
    // UpdateShadowPicture also reports success when it drew nothing, either for an empty shadow
    // rectangle or for missing blur contexts, so the texture can still be absent here.
    if (texture == nullptr) return;

    // Under the card's mvp and quadMatrix, the unit quad is stretched to the shadow rectangle's
    // size, so the downscaled picture covers that rectangle at full size.
    const glm::mat4 quad = glm::scale(entity.mvp * shadow.quadMatrix,
                                      glm::vec3(shadow.rect.GetWidth(), shadow.rect.GetHeight(), 1.0f));
    TexturedVertexBlock vertex{};
    std::memcpy(vertex.matrix, glm::value_ptr(quad), sizeof(vertex.matrix));
    vertex.s[0] = 1.0f;
    vertex.t[1] = 1.0f;
    // The card's coverage in the shadow's colour: the picture's own colours do not show through.
    ColorTransformBlock pixel{};
    // The colour scale stays zero, so only the offset sets RGB. Alpha is the picture's alpha times
    // the shadow opacity times the card's alpha; for example, 0.5 and 0.8 scale it by 0.4.
    pixel.scale[3] = shadow.opacity * entity.GetAlpha();
    pixel.offset[0] = shadow.color.r;
    pixel.offset[1] = shadow.color.g;
    pixel.offset[2] = shadow.color.b;
    pass_->SetUniforms(&vertex, sizeof(vertex), &pixel, sizeof(pixel));
    DrawTexturedUnitQuad(*pass_, PipelineIndex::Texture2D, texture, state);
    ++stats_.shadowsDrawn;
}

bool Scene3DRenderer::UpdateShadowPicture(Entity3D& entity, const SceneView3D& view) {
    DropShadow3D& shadow = entity.GetShadow();
    const float shadowWidth = shadow.rect.GetWidth();
    const float shadowHeight = shadow.rect.GetHeight();
    // An empty shadow counts as done, so the frame is not marked pending. The picture stays
    // invalid, and this check runs again each frame.
    if (shadow.rect.IsEmpty() || shadowWidth <= 0.0f || shadowHeight <= 0.0f) return true;

    // The blur contexts are square, with a power-of-two side that covers the larger viewport
    // dimension; a 1920 x 1080 viewport gives 2048.
    const int32_t side = NextPowerOfTwo(std::max(view.view.viewport.z, view.view.viewport.w));
    BlurPasses& blur = CanvasRenderer::Get().GetBlurPasses();
    blur.EnsureBlurContexts(Size2i(side, side));
    RenderContext* helper = blur.GetBlurHelper();
    RenderContext* aux = blur.GetBlurAuxHelper();
    // Without blur contexts the shadow is skipped quietly instead of being reported pending.
    if (helper == nullptr || aux == nullptr || helper->GetRenderPass() == nullptr) return true;

    glm::vec2 extent = ProjectedExtent(shadow.rect.GetSize(), entity.mvp, view.view);
    const float larger = std::max(extent.x, extent.y);
    // The projected size is shrunk to fit the context while keeping its aspect: 3000 x 1500 pixels
    // with a side of 2048 becomes 2048 x 1024.
    if (larger > static_cast<float>(side)) extent *= static_cast<float>(side) / larger;
    // shadow.blur is measured in the card's units. Multiplying by the smaller pixels-per-unit
    // ratio of the two axes turns it into a sigma in screen pixels.
    const double sigma = std::min(extent.x / shadowWidth, extent.y / shadowHeight) * shadow.blur;
    const BoxBlurParameters blurParams = ComputeBoxBlurParameters(sigma, kBlurPasses);
    // The card is drawn at the blur's downscale, at least 1 pixel a side, and the quad later
    // stretches the result back over the shadow rectangle.
    const int32_t width = std::max(1, static_cast<int32_t>(extent.x / static_cast<float>(blurParams.downscale)));
    const int32_t height = std::max(1, static_cast<int32_t>(extent.y / static_cast<float>(blurParams.downscale)));

    // The card alone, upright and opaque, over its shadow's rectangle shrunk back by the shadow's scale.
    const TBounds2D<float> region = shadow.rect.ScaledAboutCenter(1.0f / shadow.scale);
    const SceneView3D shadowView = OrthographicView(region, width, height);
    glm::mat4 transform(1.0f);
    float alpha = 1.0f;
    // The card's transform and alpha are swapped for identity and 1, and its mvp is replaced, so
    // DrawEntity3D draws it upright and opaque into the shadow view. The second SwapPlacement with
    // the same locals, and the mvp restore below, put the card's own placement back and must run
    // before any return.
    const glm::mat4 savedMvp = entity.mvp;
    entity.SwapPlacement(transform, alpha);
    entity.mvp = shadowView.viewProjection;
    // pass_ and result_ are redirected so the card draws into the blur helper and its pending and
    // quality flags are judged apart from the scene's. Both are put back afterwards.
    RenderPass* savedPass = pass_;
    const RenderSceneResult savedResult = result_;
    pass_ = helper->GetRenderPass();
    renderer_.Clear(*pass_);
    pass_->SetViewport(0, 0, width, height);
    result_ = RenderSceneResult{};
    DrawEntity3D(entity, shadowView, PremultipliedAlphaState);
    // A partial drawing is discarded instead of blurred. Returning false makes RenderShadow3D mark
    // the frame pending, so the shadow is tried again later.
    const bool complete = !result_.contentPending && !result_.belowDesiredQuality;
    if (complete) {
        helper->Submit();
    } else {
        helper->DiscardRenderPass();
    }
    entity.SwapPlacement(transform, alpha);
    entity.mvp = savedMvp;
    pass_ = savedPass;
    result_ = savedResult;
    if (!complete) return false;

    const Rect2i rect(0, 0, width, height);
    // The chain returns the context that holds the blurred result, which is copied into the
    // picture at its downscaled size.
    RenderContext* blurred = blur.BoxBlurChain(*helper, *aux, rect, blurParams, kBlurPasses);
    if (blurred == nullptr || !shadow.picture->Create(width, height, TextureFormat::RGBA8Alt)) return false;
    TextureObject* texture = shadow.picture->GetTexture();
    if (texture == nullptr) return false;
    blurred->CopyToTexture(*texture, rect);
    shadow.pictureValid = true;
    ++stats_.shadowsRendered;
    return true;
}

// One off-screen context serves the cached pictures of all shape entities. It is created at the
// request's power-of-two size and resized to that size whenever either side is too small; for
// example, a request of 300 x 100 gives 512 x 128. A context that is large enough is left as it
// is.
bool Scene3DRenderer::EnsureShapeCacheContext(int32_t width, int32_t height) {
    const Size2i wanted(NextPowerOfTwo(width), NextPowerOfTwo(height));
    if (shapeCache_ == nullptr) {
        shapeCache_ = renderer_.CreateRenderContextNamed("AA object cache", wanted, 1);
        return shapeCache_ != nullptr;
    }
    const Size2i size = shapeCache_->GetSize();
    if (size.width < width || size.height < height) shapeCache_->SetSize(wanted);
    return shapeCache_->GetRenderPass() != nullptr;
}

void Scene3DRenderer::DrawShapeEntity3D(Entity3D& entity, const SceneView3D& view, const PipelineStateBlock& state) {
    // The cast holds because DrawEntity3D sends only ModelKind::Shape models here.
    auto* model = static_cast<ShapeModelImpl*>(entity.GetModel());
    const TBounds2D<float> bounds = entity.GetBounds();
    if (bounds.IsEmpty()) return;
    const glm::vec2 extent = ProjectedExtent(bounds.GetSize(), entity.mvp, view.view);
    // A straight line has no area, but its hairline still shows.
    if (bounds.GetWidth() > 0.0f && bounds.GetHeight() > 0.0f) DrawShapePicture(entity, *model, bounds, extent, view, state);
    // Screen-space strokes are not part of the cached picture. They are drawn live each frame, at
    // the level chosen from the larger projected side.
    if (model->HasScreenSpaceStrokes()) {
        DrawHairlines(EntityContext(entity, view, state), entity, *model,
                      ShapeModelImpl::SelectLOD(std::max(extent.x, extent.y)));
    }
}

void Scene3DRenderer::DrawShapePicture(Entity3D& entity, ShapeModelImpl& model, const TBounds2D<float>& bounds,
                                       glm::vec2 extent, const SceneView3D& view, const PipelineStateBlock& state) {
    const float aspect = bounds.GetWidth() / bounds.GetHeight();
    int32_t width = 0;
    int32_t height = 0;
    // The longer side is the power of two of its projected size, capped by the viewport's power of
    // two and raised to at least 64; the shorter side follows the aspect. For example, bounds of
    // 200 x 100 projected to 300 x 150 in a 1920-wide viewport give min(2048, 512) = 512 by 256.
    if (aspect > 1.0f) {
        width = std::max(kMinShapeCacheSide,
                         std::min(NextPowerOfTwo(view.view.viewport.z), NextPowerOfTwo(extent.x)));
        height = std::max(1, static_cast<int32_t>(static_cast<float>(width) / aspect));
    } else {
        height = std::max(kMinShapeCacheSide,
                          std::min(NextPowerOfTwo(view.view.viewport.w), NextPowerOfTwo(extent.y)));
        width = std::max(1, static_cast<int32_t>(aspect * static_cast<float>(height)));
    }
    if (entity.cachedRender == nullptr) entity.cachedRender = MakePicture(entity, "_cached_render");
    Image* picture = entity.cachedRender;
    if (picture == nullptr || !EnsureShapeCacheContext(width, height)) return;

    const Size2i pictureSize = picture->GetSize();
    // The picture is redrawn when it is invalid, has no texture, or is smaller than now needed. A
    // larger valid picture is reused and scaled down by the sprite.
    if (!entity.cachedRenderValid || picture->GetTexture() == nullptr || pictureSize.width < width ||
        pictureSize.height < height) {
        RenderPass& cachePass = *shapeCache_->GetRenderPass();
        cachePass.SetViewport(0, 0, width, height);
        renderer_.Clear(cachePass);
        // The shape's bounds fill the picture, y down.
        const SceneView3D cacheView = OrthographicView(bounds, width, height);
        RenderSceneResult cacheResult;
        // The picture is drawn with an identity colour transform and full alpha; the card's
        // colours and alpha are applied when the picture is drawn as a sprite.
        const ShapeDrawContext context{.pass = cachePass,
                                       .view = cacheView.view,
                                       .matrix = cacheView.viewProjection,
                                       .colorTransform = Cxform(),
                                       .alpha = 1.0f,
                                       .state = PremultipliedAlphaState,
                                       .result = cacheResult};
        DrawShapeModelLOD(context, model, ShapeModelImpl::SelectLOD(std::max(width, height)));
        // A coarser level or a bitmap still loading: drawn again on a later frame, which this one asks for.
        entity.cachedRenderValid = !cacheResult.belowDesiredQuality && !cacheResult.contentPending;
        result_.belowDesiredQuality |= cacheResult.belowDesiredQuality;
        result_.contentPending |= cacheResult.contentPending;
        shapeCache_->Submit();
        if (!picture->Create(width, height, TextureFormat::RGBA8Alt)) return;
        if (TextureObject* texture = picture->GetTexture()) {
            shapeCache_->CopyToTexture(*texture, Rect2i(0, 0, width, height));
        }
        ++stats_.shapeCachesRendered;
    }
    TextureObject* texture = picture->GetTexture();
    if (texture == nullptr) return;

    SpriteParams sprite;
    sprite.model = entity.GetTransformMatrix();
    // The picture's origin at the bounds' minimum.
    sprite.model[3] = bounds.min.x * sprite.model[0] + bounds.min.y * sprite.model[1] + sprite.model[3];
    // clip covers the picture's full extent from its new origin and imageSize equals it, so the
    // whole texture maps once across the bounds.
    sprite.clip = TBounds2D<float>(glm::vec2(0.0f), bounds.GetSize());
    sprite.imageSize = bounds.GetSize();
    sprite.corners = entity.GetCornerColors();
    sprite.alpha = entity.GetAlpha();
    sprite.texture = texture;
    DrawSprite(sprite, view, state);
}

void Scene3DRenderer::DrawShapeModelLOD(const ShapeDrawContext& context, ShapeModelImpl& model, int32_t level) {
    const int32_t ready = FindReadyLevel(model, level);
    if (ready != level) {
        model.RequestLOD(level, true);
        context.result.belowDesiredQuality = true;
        if (ready < 0) return;
    }
    MeshManager& meshes = GetMeshManager();
    for (const ShapeModelImpl::LODMesh& entry : model.GetLOD(ready).GetMeshes()) {
        if (entry.mesh == nullptr) continue;
        meshes.Touch(entry.mesh);
        for (const DrawRange& range : entry.ranges) {
            const ShapeFill& fill = model.GetFill(range.fillIndex);
            // Screen-space fills are left to DrawHairlines, and ranges that IsRangeDrawn rejects
            // for this matrix and view are skipped.
            if (fill.screenSpace || !IsRangeDrawn(range, fill, context.matrix, context.view)) continue;
            if (fill.fill.GetKind() != FillKind::Bitmap) {
                DrawShapeFillRange(context, *entry.mesh, range, fill);
                continue;
            }
            const BitmapFillSource source = AcquireBitmapFillSource(fill);
            // A tiled pyramid's tiles follow the canvas view; a card has no drawing of them.
            if (source.tiled) continue;
            // A bitmap that is not yet available is drawn as a placeholder. Pending is raised only
            // when the source says the bitmap is still coming.
            if (source.texture == nullptr) {
                context.result.contentPending |= source.pending;
                DrawPlaceholderFill(context, *entry.mesh, range);
                continue;
            }
            DrawBitmapFillTexture(context, *entry.mesh, range, *fill.bitmapFillBinding, source.texture,
                                  source.textureSpan, source.wrap);
        }
    }
}

void Scene3DRenderer::DrawHairlines(const ShapeDrawContext& context, Entity3D& entity, ShapeModelImpl& model,
                                    int32_t level) {
    int32_t drawLevel = FindReadyLevel(model, level);
    if (drawLevel != level) {
        model.RequestLOD(level, true);
        // RequestLOD can make the level ready at once; in that case it is drawn without lowering
        // the quality flag.
        if (model.IsLODReady(level)) {
            drawLevel = level;  // served at once
        } else {
            context.result.belowDesiredQuality = true;
            if (drawLevel < 0) return;
        }
    }
    if (model.HasDashedScreenSpaceStroke()) {
        // Dash lengths follow the card's own stretch of its plane.
        const glm::mat4& t = entity.GetTransformMatrix();
        // The card's upper-left 2 x 2 block and translation form the 2D affine that dash lengths
        // are measured against, before they are recomputed if needed.
        model.SetStrokeScaleRatio(Affine2D(glm::dmat2(t[0][0], t[0][1], t[1][0], t[1][1]), glm::dvec2(t[3][0], t[3][1])));
        model.UpdateStrokeLengthsIfNeeded();
    }
    for (const ShapeModelImpl::LODMesh& entry : model.GetLOD(drawLevel).GetMeshes()) {
        if (entry.mesh == nullptr) continue;
        for (const DrawRange& range : entry.ranges) {
            const ShapeFill& fill = model.GetFill(range.fillIndex);
            // Only screen-space fills are drawn here, which are exactly the ranges
            // DrawShapeModelLOD skips.
            if (!fill.screenSpace) continue;
            DrawShapeFillRange(context, *entry.mesh, range, fill);
            ++stats_.hairlinesDrawn;
        }
    }
}

}  // namespace talvo::render
