// The pictures a 3D scene keeps between frames: the blurred drop shadow of a card and the
// anti-aliased rendering of a shape model, each drawn off-screen only when it is invalid, was
// evicted or is needed larger than it is.

#include <algorithm>
#include <cstring>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/BlurPasses.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/gpu/MeshManager.h"
#include "render/models/ShapeModel.h"
#include "render/scene/Projection.h"
#include "render/scene3d/Scene3DRenderer.h"

namespace talvo::render {

namespace {

constexpr int32_t kBlurPasses = 3;
constexpr int32_t kMinShapeCacheSide = 64;

int32_t NextPowerOfTwo(double n) {
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

// An orthographic view over `region` (y down) into a viewport of `width` x `height` pixels.
SceneView3D OrthographicView(const TBounds2D<float>& region, int32_t width, int32_t height) {
    ViewParams params;
    params.camera.SetOrthographic(region.min.x, region.max.x, region.max.y, region.min.y, -1.0, 1.0);
    params.viewport = glm::vec4(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    return MakeSceneView3D(params, 1.0f);
}

Image* MakePicture(const Entity3D& entity, const char* suffix) {
    return GetImageManager().CreateImage(std::to_string(entity.GetId()) + suffix, true, TextureFormat::RGBA8Alt,
                                         TextureWrap::Clamp, TextureFilter::Linear, ImageFlag::None);
}

}  // namespace

void Scene3DRenderer::RenderShadow3D(Entity3D& entity, const SceneView3D& view, const PipelineStateBlock& state) {
    DropShadow3D& shadow = entity.GetShadow();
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
    if (texture == nullptr) return;

    const glm::mat4 quad = glm::scale(entity.mvp * shadow.quadMatrix,
                                      glm::vec3(shadow.rect.GetWidth(), shadow.rect.GetHeight(), 1.0f));
    TexturedVertexBlock vertex{};
    std::memcpy(vertex.matrix, glm::value_ptr(quad), sizeof(vertex.matrix));
    vertex.s[0] = 1.0f;
    vertex.t[1] = 1.0f;
    // The card's coverage in the shadow's colour: the picture's own colours do not show through.
    ColorTransformBlock pixel{};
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
    if (shadow.rect.IsEmpty() || shadowWidth <= 0.0f || shadowHeight <= 0.0f) return true;

    const int32_t side = NextPowerOfTwo(std::max(view.view.viewport.z, view.view.viewport.w));
    BlurPasses& blur = CanvasRenderer::Get().GetBlurPasses();
    blur.EnsureBlurContexts(Size2i(side, side));
    RenderContext* helper = blur.GetBlurHelper();
    RenderContext* aux = blur.GetBlurAuxHelper();
    if (helper == nullptr || aux == nullptr || helper->GetRenderPass() == nullptr) return true;

    glm::vec2 extent = ProjectedExtent(shadow.rect.GetSize(), entity.mvp, view.view);
    const float larger = std::max(extent.x, extent.y);
    if (larger > static_cast<float>(side)) extent *= static_cast<float>(side) / larger;
    const double sigma = std::min(extent.x / shadowWidth, extent.y / shadowHeight) * shadow.blur;
    const BoxBlurParameters blurParams = ComputeBoxBlurParameters(sigma, kBlurPasses);
    const int32_t width = std::max(1, static_cast<int32_t>(extent.x / static_cast<float>(blurParams.downscale)));
    const int32_t height = std::max(1, static_cast<int32_t>(extent.y / static_cast<float>(blurParams.downscale)));

    // The card alone, upright and opaque, over its shadow's rectangle shrunk back by the shadow's scale.
    const TBounds2D<float> region = shadow.rect.ScaledAboutCenter(1.0f / shadow.scale);
    const SceneView3D shadowView = OrthographicView(region, width, height);
    glm::mat4 transform(1.0f);
    float alpha = 1.0f;
    const glm::mat4 savedMvp = entity.mvp;
    entity.SwapPlacement(transform, alpha);
    entity.mvp = shadowView.viewProjection;
    RenderPass* savedPass = pass_;
    const RenderSceneResult savedResult = result_;
    pass_ = helper->GetRenderPass();
    renderer_.Clear(*pass_);
    pass_->SetViewport(0, 0, width, height);
    result_ = RenderSceneResult{};
    DrawEntity3D(entity, shadowView, PremultipliedAlphaState);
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
    RenderContext* blurred = blur.BoxBlurChain(*helper, *aux, rect, blurParams, kBlurPasses);
    if (blurred == nullptr || !shadow.picture->Create(width, height, TextureFormat::RGBA8Alt)) return false;
    TextureObject* texture = shadow.picture->GetTexture();
    if (texture == nullptr) return false;
    blurred->CopyToTexture(*texture, rect);
    shadow.pictureValid = true;
    ++stats_.shadowsRendered;
    return true;
}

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
    auto* model = static_cast<ShapeModelImpl*>(entity.GetModel());
    const TBounds2D<float> bounds = entity.GetBounds();
    if (bounds.IsEmpty() || bounds.GetWidth() <= 0.0f || bounds.GetHeight() <= 0.0f) return;
    const glm::vec2 extent = ProjectedExtent(bounds.GetSize(), entity.mvp, view.view);
    const float aspect = bounds.GetWidth() / bounds.GetHeight();
    int32_t width = 0;
    int32_t height = 0;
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
    if (!entity.cachedRenderValid || picture->GetTexture() == nullptr || pictureSize.width < width ||
        pictureSize.height < height) {
        RenderPass& cachePass = *shapeCache_->GetRenderPass();
        cachePass.SetViewport(0, 0, width, height);
        renderer_.Clear(cachePass);
        ViewParams params;
        params.camera.position = glm::dvec3(bounds.GetCenter(), 0.0);
        params.camera.SetOrthographic(-bounds.GetWidth() / 2.0, bounds.GetWidth() / 2.0, bounds.GetHeight() / 2.0,
                                      -bounds.GetHeight() / 2.0, -1.0, 1.0);
        const glm::mat4 matrix =
            glm::mat4(params.camera.GetProjectionMatrix()) * glm::mat4(params.camera.GetViewMatrix());
        RenderSceneResult cacheResult;
        DrawShapeModelLOD(cacheResult, *model, cachePass, ShapeModelImpl::SelectLOD(std::max(width, height)), matrix,
                          PremultipliedAlphaState);
        entity.cachedRenderValid = !cacheResult.belowDesiredQuality;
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
    sprite.clip = TBounds2D<float>(glm::vec2(0.0f), bounds.GetSize());
    sprite.imageSize = bounds.GetSize();
    sprite.corners = entity.GetCornerColors();
    sprite.alpha = entity.GetAlpha();
    sprite.texture = texture;
    DrawSprite(sprite, view, state);
}

void Scene3DRenderer::DrawShapeModelLOD(RenderSceneResult& result, ShapeModelImpl& model, RenderPass& pass,
                                        int32_t level, const glm::mat4& matrix, const PipelineStateBlock& state) {
    int32_t ready = -1;
    if (model.IsLODReady(level)) {
        ready = level;
    } else {
        for (int32_t finer = level + 1; finer < kShapeLODCount && ready < 0; ++finer) {
            if (model.IsLODReady(finer)) ready = finer;
        }
        for (int32_t coarser = level - 1; coarser >= 0 && ready < 0; --coarser) {
            if (model.IsLODReady(coarser)) ready = coarser;
        }
        if (ready < 0) return;
        model.RequestLOD(level, true);
        result.belowDesiredQuality = true;
    }
    MeshManager& meshes = GetMeshManager();
    for (const ShapeModelImpl::LODMesh& entry : model.GetLOD(ready).GetMeshes()) {
        if (entry.mesh == nullptr) continue;
        meshes.Touch(entry.mesh);
        for (const DrawRange& range : entry.ranges) {
            const ShapeFill& fill = model.GetFill(range.fillIndex);
            // Bitmap fills and screen-space strokes have no place in a picture of the shape.
            if (fill.fill.GetKind() == FillKind::Bitmap || fill.screenSpace) continue;
            if (const Gradient* gradient = fill.fill.GetGradient()) {
                if (!SetGradientFill(pass, matrix, range.bounds, *gradient, 1.0f, state)) continue;
            } else {
                const Color* colour = fill.fill.GetColor();
                if (!SetSolidFill(pass, matrix, colour != nullptr ? *colour : Color(0, 0, 0, 1), 1.0f, state)) continue;
            }
            DrawMeshRange(pass, *entry.mesh, range);
        }
    }
}

}  // namespace talvo::render
