/*
 * Draws a Scene3D into a render context that has a depth-stencil buffer, and serves the renderer
 * as its 3D scene factory and as a device hook. RenderScene3D culls entities against the view
 * frustum and gives each kept one an mvp and a depth key. It then draws opaque picture cards front
 * to back with depth writes, and afterwards draws all kept entities back to front with blending,
 * placing shadows in runs ahead of their cards. DrawEntity3D sends shape, text and UI models to
 * their own paths and draws other content as a textured sprite. pass_ and result_ hold the target
 * and outcome of the call in progress, and picture drawing swaps them out for a while.
 */
#include "render/scene3d/Scene3DRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include "foundation/log/Log.h"
#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/CanvasImageSources.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/canvas/TextDraws.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/core/UIDrawing.h"
#include "render/core/animated/GIFImage.h"
#include "render/models/ImageResource.h"
#include "render/models/ScaledImage.h"
#include "render/models/ShapeModel.h"
#include "render/models/UIModel.h"
#include "render/scene/Projection.h"
#include "render/text/TextModel.h"
#include "render/scene3d/VisibleLocalRect.h"
#include "render/vector/SWFImpostor.h"

namespace talvo::render {

namespace {

// A depth-only clear leaves colour alone, so this value only fills the argument.
constexpr float kNoColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// Whether the box lies wholly on the negative side of one of the frustum's planes (rows of the
// view-projection combined; not normalised, only the sign matters).
bool IsOutsideFrustum(const Box3D& box, const glm::vec4 planes[6]) {
    for (int32_t i = 0; i < 6; ++i) {
        const glm::vec4& p = planes[i];
        // This is the corner farthest along the plane's normal; if even it lies on the negative
        // side, the whole box does. Boxes near the frustum's edges can pass every plane while
        // lying outside, so the test only ever keeps too much, never too little.
        const glm::vec3 corner(p.x > 0.0f ? box.max.x : box.min.x, p.y > 0.0f ? box.max.y : box.min.y,
                               p.z > 0.0f ? box.max.z : box.min.z);
        if (p.x * corner.x + p.y * corner.y + p.z * corner.z + p.w < 0.0f) return true;
    }
    return false;
}

// Each plane is the fourth row of the view-projection plus or minus one of the first three rows,
// bounding clip-space x, y and z between -w and w. glm stores columns, so m[c][r] reads row r.
void FrustumPlanes(const glm::mat4& m, glm::vec4 planes[6]) {
    const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = row3 + row0;
    planes[1] = row3 - row0;
    planes[2] = row3 + row1;
    planes[3] = row3 - row1;
    planes[4] = row3 + row2;
    planes[5] = row3 - row2;
}

// Opaque pass: no blending, depth tested with Less and written, stencil off.
PipelineStateBlock DepthState() {
    PipelineStateBlock state = PremultipliedAlphaState;
    state.blendEnable = 0;
    state.depthEnable = 1;
    state.depthWrite = 1;
    state.depthCompare = DepthCompareCode::Less;
    state.stencilEnable = 0;
    return state;
}

// Entities with models of any other kind are skipped outright, shadow included.
bool IsDrawableModel(const RenderModelImpl& model) {
    return model.GetKind() == ModelKind::Shape || model.GetKind() == ModelKind::Text || model.GetKind() == ModelKind::UI;
}

glm::vec2 AspectRatio(const TBounds2D<float>& bounds) {
    const float w = bounds.GetWidth();
    const float h = bounds.GetHeight();
    // Longer side over shorter side on one axis and 1 on the other, so 200 x 100 gives (2, 1).
    return h <= w ? glm::vec2(w / h, 1.0f) : glm::vec2(1.0f, h / w);
}

}  // namespace

SceneView3D MakeSceneView3D(const ViewParams& params, float contentScale) {
    SceneView3D view{ViewState(params, contentScale)};
    // Projection times view; the inverse goes to the sprite shader along with it.
    view.viewProjection = glm::mat4(params.camera.GetProjectionMatrix()) * glm::mat4(params.camera.GetViewMatrix());
    view.inverseViewProjection = glm::inverse(view.viewProjection);
    return view;
}

// Registers itself as a hook and as the 3D scene factory. The destructor clears the factory only
// if no other factory has taken its place.
Scene3DRenderer::Scene3DRenderer(Renderer& renderer) : renderer_(renderer) {
    renderer_.AddHook(this);
    renderer_.SetScene3DFactory(this);
}

Scene3DRenderer::~Scene3DRenderer() {
    if (renderer_.GetScene3DFactory() == this) renderer_.SetScene3DFactory(nullptr);
    renderer_.RemoveHook(this);
}

// Built on the first call and bound to the renderer singleton.
Scene3DRenderer& Scene3DRenderer::Get() {
    static Scene3DRenderer scenes(Renderer::Get());
    return scenes;
}

IScene3D* Scene3DRenderer::CreateScene3D() { return new Scene3D(); }

RenderSceneResult Scene3DRenderer::RenderScene3D(RenderContext& context, IScene3D& scene, const ViewParams& params) {
    // Every scene this factory hands out is a Scene3D.
    return RenderScene3D(context, static_cast<Scene3D&>(scene), params);
}

// Scene3D's destructor is virtual through IScene3D, so deleting through the interface destroys the
// scene and its entities.
void Scene3DRenderer::DestroyScene3D(IScene3D* scene) { delete scene; }

void Scene3DRenderer::OnReleaseDeviceObjects() {
    // Sprite meshes are released only while a back end exists; OnRestoreDeviceObjects creates them
    // again.
    if (renderer_.HasBackend()) sprites_.Release(GetMeshManager());
    // The pictures lost their textures with the device: every one is drawn again when next needed.
    if (renderer_.GetScene3DFactory() != this) return;
    for (IScene3D* scene : renderer_.GetScenes3D()) {
        for (const auto& entity : static_cast<Scene3D*>(scene)->GetEntities()) {
            entity->GetShadow().pictureValid = false;
            entity->cachedRenderValid = false;
        }
    }
}

void Scene3DRenderer::OnRestoreDeviceObjects() { sprites_.Create(GetMeshManager()); }

void Scene3DRenderer::OnShutdown() {
    if (renderer_.HasBackend()) sprites_.Release(GetMeshManager());
    // The renderer destroys its contexts and images next.
    shapeCache_ = nullptr;
    ForgetPictures();
}

// Dropping the image pointers, not just the flags, makes RenderShadow3D and DrawShapePicture
// create fresh images through MakePicture on next use.
void Scene3DRenderer::ForgetPictures() {
    if (renderer_.GetScene3DFactory() != this) return;
    for (IScene3D* scene : renderer_.GetScenes3D()) {
        for (const auto& entity : static_cast<Scene3D*>(scene)->GetEntities()) {
            entity->GetShadow().picture = nullptr;
            entity->GetShadow().pictureValid = false;
            entity->cachedRender = nullptr;
            entity->cachedRenderValid = false;
        }
    }
}

RenderSceneResult Scene3DRenderer::RenderScene3D(RenderContext& context, Scene3D& scene, const ViewParams& params) {
    // Depth and stencil are both required. Without them, or without a pass or back end, an empty
    // result is returned and nothing is drawn.
    if (!context.GetDesc().depth || !context.GetDesc().stencil) {
        log::Error("Renderer::RenderScene: a depth-stencil buffer is required for 3D scene rendering");
        return RenderSceneResult{};
    }
    RenderPass* pass = context.GetRenderPass();
    if (pass == nullptr || !renderer_.HasBackend()) return RenderSceneResult{};
    if (!sprites_.IsCreated()) sprites_.Create(GetMeshManager());

    const SceneView3D view = MakeSceneView3D(params, context.GetScale());
    glm::vec4 planes[6];
    FrustumPlanes(view.viewProjection, planes);

    opaque_.clear();
    blended_.clear();
    for (const auto& held : scene.GetEntities()) {
        Entity3D& entity = *held;
        // Fully transparent entities are dropped before their bounds are even updated.
        if (entity.GetAlpha() <= 0.0f) continue;
        entity.UpdateBounds();
        if (IsOutsideFrustum(entity.GetWorldBounds(), planes)) {
            ++stats_.entitiesCulled;
            continue;
        }
        // Picture cards with no shadow, opaque content and alpha 1 go into both lists: the opaque
        // pass draws their inner mesh with depth writes, and the blended pass draws only their
        // anti-aliased ring. Model entities and all other cards go only into the blended list.
        if (entity.GetModel() != nullptr) {
            if (!IsDrawableModel(*entity.GetModel())) continue;
        } else if (!entity.GetShadow().enabled && entity.IsOpaque() && entity.GetAlpha() == 1.0f) {
            opaque_.push_back(&entity);
        }
        blended_.push_back(&entity);
        entity.mvp = view.viewProjection * entity.GetTransformMatrix();
        const TBounds2D<float> bounds = entity.GetBounds();
        const glm::vec2 centre = bounds.IsEmpty() ? glm::vec2(0.0f) : bounds.GetCenter();
        // This is the clip-space z of the bounds' centre, before the perspective divide. The
        // opaque list sorts it ascending (front to back) and the blended list sorts it descending
        // (back to front).
        entity.depthKey = centre.x * entity.mvp[0][2] + centre.y * entity.mvp[1][2] + entity.mvp[3][2];
    }
    std::sort(opaque_.begin(), opaque_.end(), [](const Entity3D* a, const Entity3D* b) { return a->depthKey < b->depthKey; });
    std::sort(blended_.begin(), blended_.end(), [](const Entity3D* a, const Entity3D* b) { return a->depthKey > b->depthKey; });

    pass_ = pass;
    // Only depth is cleared, so the scene is drawn over what the context already holds.
    pass_->Clear(kNoColor, ClearFlag::Depth, 0);
    result_ = RenderSceneResult{};
    const glm::vec4& viewport = view.view.viewport;
    // The viewport is rounded to the nearest pixel.
    pass_->SetViewport(static_cast<int32_t>(viewport.x + 0.5f), static_cast<int32_t>(viewport.y + 0.5f),
                       static_cast<int32_t>(viewport.z + 0.5f), static_cast<int32_t>(viewport.w + 0.5f));

    const PipelineStateBlock opaqueState = DepthState();
    for (Entity3D* entity : opaque_) DrawEntity3D(*entity, view, opaqueState);

    // Blended draws still test against the opaque cards' depth but write none, so they cannot hide
    // one another out of order.
    PipelineStateBlock blendedState = opaqueState;
    blendedState.blendEnable = 1;
    blendedState.depthWrite = 0;
    // Back to front, each card after its shadow; within a run of cards whose shadows fall on no
    // earlier card of the run, the shadows go first, which shows the same and lets the back end
    // merge the run's shadows and its cards into a few draws.
    for (size_t begin = 0; begin < blended_.size();) {
        const size_t end = FindShadowRun(begin, view);
        for (size_t i = begin; i < end; ++i) {
            if (blended_[i]->GetShadow().enabled) RenderShadow3D(*blended_[i], view, blendedState);
        }
        for (size_t i = begin; i < end; ++i) DrawEntity3D(*blended_[i], view, blendedState);
        begin = end;
    }

    const Size2i size = context.GetSize();
    // The full-context viewport is restored and pass_ is cleared, so no draw outside this call
    // reaches the pass.
    pass_->SetViewport(0, 0, size.width, size.height);
    pass_ = nullptr;
    return result_;
}

size_t Scene3DRenderer::FindShadowRun(size_t begin, const SceneView3D& view) {
    runCards_.clear();
    size_t end = begin;
    // The run is built greedily. The entity at begin never meets the shadow test, and each later
    // entity with a shadow joins only if its shadow's screen rectangle is non-empty and touches no
    // earlier card's rectangle in the run; the run is capped at kMaxShadowRun. For example, card A
    // followed by card B whose shadow falls on A makes B start the next run, so A is drawn before
    // B's shadow.
    for (; end < blended_.size() && end - begin < kMaxShadowRun; ++end) {
        Entity3D& entity = *blended_[end];
        const DropShadow3D& shadow = entity.GetShadow();
        if (shadow.enabled && end > begin) {
            const TBounds2D<float> rect(glm::vec2(0.0f), shadow.rect.GetSize());
            const TBounds2D<float> onScreen = ScreenRect(entity.mvp * shadow.quadMatrix, rect, view);
            if (onScreen.IsEmpty()) break;
            const bool coversEarlierCard = std::any_of(runCards_.begin(), runCards_.end(),
                                                       [&](const TBounds2D<float>& card) { return card.Intersects(onScreen); });
            if (coversEarlierCard) break;
        }
        runCards_.push_back(ScreenRect(entity.mvp, entity.GetBounds(), view));
        // A card with no screen rectangle joins and then ends the run, since later shadows cannot
        // be checked against it.
        if (runCards_.back().IsEmpty()) {
            ++end;
            break;
        }
    }
    return end;
}

TBounds2D<float> Scene3DRenderer::ScreenRect(const glm::mat4& mvp, const TBounds2D<float>& rect, const SceneView3D& view) {
    if (rect.IsEmpty()) return TBounds2D<float>();
    glm::vec2 corners[4];
    rect.GetCorners(corners);
    TBounds2D<float> onScreen;
    for (const glm::vec2& corner : corners) {
        const glm::vec4 clip = mvp * glm::vec4(corner, 0.0f, 1.0f);
        // Behind the eye: no rectangle on screen stands for it; the run ends there.
        if (clip.w <= 1e-6f) return TBounds2D<float>();
        // Normalised device coordinates times half the viewport give pixels about the viewport's
        // centre. The rectangles are only compared with each other, so the shared offset is left
        // out.
        onScreen.Extend(glm::vec2(clip.x, clip.y) / clip.w * 0.5f * glm::vec2(view.view.viewport.z, view.view.viewport.w));
    }
    // The feathered rim reaches a pixel further.
    return onScreen.Inflated(1.0f);
}

TextureObject* Scene3DRenderer::AcquirePictureTexture(Entity3D& entity, const SceneView3D& view) {
    switch (entity.GetContentKind()) {
        case Content3DKind::ImageResource: {
            ImageResourceImpl* resource = entity.GetImageResource();
            if (resource == nullptr) return nullptr;
            if (resource->GetType() == ImageResourceType::GIF) {
                auto& gif = static_cast<GIFImageImpl&>(*resource);
                if (gif.GetFrameCount() == 0) return nullptr;
                // The GIF advances to the view's time, and the result's next frame time becomes
                // the earliest among all GIFs drawn this frame.
                gif.Update(view.view.time);
                const double next = gif.GetNextFrameTime();
                result_.nextFrameTime = std::min(result_.nextFrameTime, next);
                return gif.GetCanvasTexture();
            }
            // Tiled and ZEB images have their own drawing on the canvas and none here.
            if (resource->GetType() == ImageResourceType::Tiled || resource->GetType() == ImageResourceType::ZEB) return nullptr;
            return AcquireImageTexture(*resource).texture;
        }
        case Content3DKind::RenderImage:
            return entity.GetRenderImage() != nullptr ? entity.GetRenderImage()->GetTexture() : nullptr;
        case Content3DKind::ScaledImage: {
            ScaledImageImpl* scaled = entity.GetScaledImage();
            if (scaled == nullptr) return nullptr;
            TextureObject* texture = scaled->GetTexture();
            // A missing scaled texture is requested and the card is skipped this frame;
            // DrawEntity3D then marks the result pending.
            if (texture == nullptr) scaled->RequestTexture();
            return texture;
        }
        case Content3DKind::SWFImpostor: {
            if (entity.GetSWFImpostor() == nullptr) return nullptr;
            const SwfImpostorImage image = entity.GetSWFImpostor()->GetImage();
            // A non-final impostor is still drawn with what it has, and the frame asks for
            // another.
            if (!image.final) result_.contentPending = true;
            return image.texture;
        }
        case Content3DKind::None:
            break;
    }
    return nullptr;
}

void Scene3DRenderer::DrawEntity3D(Entity3D& entity, const SceneView3D& view, const PipelineStateBlock& state) {
    if (RenderModelImpl* model = entity.GetModel()) {
        if (model->GetKind() == ModelKind::Shape) {
            DrawShapeEntity3D(entity, view, state);
        } else if (model->GetKind() == ModelKind::Text) {
            DrawTextEntity3D(entity, view, state);
        } else if (model->GetKind() == ModelKind::UI) {
            DrawUIEntity3D(entity, state);
        }
        return;
    }
    TextureObject* texture = AcquirePictureTexture(entity, view);
    // Missing content marks the frame pending, so the card is drawn again later.
    if (texture == nullptr) {
        result_.contentPending = true;
        return;
    }
    const TBounds2D<float> bounds = entity.GetBounds();
    const glm::vec2 content = entity.GetContentSize();
    if (bounds.IsEmpty() || bounds.GetWidth() <= 0.0f || bounds.GetHeight() <= 0.0f || content.x <= 0.0f ||
        content.y <= 0.0f) {
        return;
    }
    SpriteParams sprite;
    sprite.model = entity.GetTransformMatrix();
    sprite.clip = bounds;
    sprite.imageSize = content;
    const float r = entity.GetCornerRadius();
    const glm::vec2 rounded = r > 0.0f ? ProjectedExtent(glm::vec2(r), entity.mvp, view.view) : glm::vec2(0.0f);
    // A radius smaller than one screen pixel on either axis is dropped, and the sprite is drawn
    // square.
    sprite.radius = std::min(rounded.x, rounded.y) < 1.0f ? 0.0f : r;
    sprite.corners = entity.GetCornerColors();
    sprite.cornerColors = entity.HasCornerColors();
    sprite.alpha = entity.GetAlpha();
    // These are the visible bounds as fractions of the content: content of 400 x 200 with bounds
    // (100, 50) to (300, 150) gives offset (0.25, 0.25) and scale (0.5, 0.5).
    sprite.texOffset = bounds.min / content;
    sprite.texScale = bounds.GetSize() / content;
    sprite.texture = texture;
    if (!entity.GetShadow().enabled && entity.IsOpaque() && entity.GetAlpha() == 1.0f) {
        // The same card draws its inner mesh in the opaque pass and its ring in the blended pass;
        // every other card keeps the default mesh.
        sprite.mesh = state.depthWrite != 0 ? SpriteMesh::Inner : SpriteMesh::Ring;
    }
    DrawSprite(sprite, view, state);
}

void Scene3DRenderer::DrawSprite(const SpriteParams& sprite, const SceneView3D& view, const PipelineStateBlock& state) {
    const PipelineIndex pipeline = sprite.cornerColors ? PipelineIndex::SpriteAAInterp : PipelineIndex::SpriteAA;
    if (!SetPipeline(*pass_, pipeline, state)) return;
    const glm::vec4& viewport = view.view.viewport;
    const float r = sprite.radius;
    SpriteVertexBlock vertex{};
    std::memcpy(vertex.modelMatrix, glm::value_ptr(sprite.model), sizeof(vertex.modelMatrix));
    std::memcpy(vertex.vpMatrix, glm::value_ptr(view.viewProjection), sizeof(vertex.vpMatrix));
    std::memcpy(vertex.invVpMatrix, glm::value_ptr(view.inverseViewProjection), sizeof(vertex.invVpMatrix));
    const float clip[4] = {sprite.clip.min.x, sprite.clip.min.y, sprite.clip.max.x, sprite.clip.max.y};
    std::memcpy(vertex.clipRect, clip, sizeof(clip));
    vertex.imageSize[0] = sprite.imageSize.x;
    vertex.imageSize[1] = sprite.imageSize.y;
    // The length of one pixel's diagonal in normalised device units, about 0.0021 for 1920 x 1080.
    vertex.viewportScale = std::sqrt(std::pow(2.0f / viewport.z, 2.0f) + std::pow(2.0f / viewport.w, 2.0f));
    // How far the middle of a corner arc lies inside the square corner along each axis, about 0.29
    // r.
    vertex.radius = r - r / std::sqrt(2.0f);

    SpriteBlock pixel{};
    pixel.alpha = sprite.alpha;
    // The radius relative to half the clip's shorter side, so r = 10 on a 200 x 100 clip gives
    // 0.2.
    pixel.radius = r > 0.0f ? 2.0f * r / std::min(sprite.clip.GetWidth(), sprite.clip.GetHeight()) : 0.0f;
    pixel.opaquePass = state.depthWrite != 0 ? 1 : 0;
    // Interpolated corners put all four transforms in the vertex block; otherwise corner 0 alone
    // colours the whole sprite.
    if (sprite.cornerColors) {
        for (int32_t i = 0; i < 4; ++i) {
            std::memcpy(vertex.colorScales[i], glm::value_ptr(sprite.corners[i].scale), sizeof(float) * 4);
            std::memcpy(vertex.colorOffsets[i], glm::value_ptr(sprite.corners[i].offset), sizeof(float) * 4);
        }
    } else {
        std::memcpy(pixel.colorScale, glm::value_ptr(sprite.corners[0].scale), sizeof(pixel.colorScale));
        std::memcpy(pixel.colorOffset, glm::value_ptr(sprite.corners[0].offset), sizeof(pixel.colorOffset));
    }
    pixel.texOffset[0] = sprite.texOffset.x;
    pixel.texOffset[1] = sprite.texOffset.y;
    pixel.texScale[0] = sprite.texScale.x;
    pixel.texScale[1] = sprite.texScale.y;
    const glm::vec2 aspect = AspectRatio(sprite.clip);
    pixel.aspectRatio[0] = aspect.x;
    pixel.aspectRatio[1] = aspect.y;

    pass_->SetUniforms(&vertex, sizeof(vertex), &pixel, sizeof(pixel));
    pass_->SetTexture(sprite.texture);
    sprites_.Draw(*pass_, sprite.mesh);
    ++stats_.spritesDrawn;
}

ShapeDrawContext Scene3DRenderer::EntityContext(Entity3D& entity, const SceneView3D& view,
                                                const PipelineStateBlock& state) {
    // Shapes and text take only corner 0's colour. result binds to result_, so their pending and
    // quality flags land in the current result, which UpdateShadowPicture swaps out while it
    // draws.
    const CornerColorTransform& corner = entity.GetCornerColors()[0];
    return ShapeDrawContext{.pass = *pass_,
                            .view = view.view,
                            .matrix = entity.mvp,
                            .colorTransform = Cxform(corner.scale, corner.offset),
                            .alpha = entity.GetAlpha(),
                            .state = state,
                            .result = result_};
}

void Scene3DRenderer::DrawTextEntity3D(Entity3D& entity, const SceneView3D& view, const PipelineStateBlock& state) {
    auto* model = static_cast<TextModelImpl*>(entity.GetModel());
    const float unitScale = ProjectedUnitScale(entity.mvp, view.view);
    TBounds2D<float> visible;
    // A visible rectangle is computed only when the text is drawn larger than its glyph rasters;
    // otherwise visible stays default.
    if (IsLargerThanGlyphRasters(*model, unitScale)) {
        // Glyph ink may reach past the text's box by up to an em.
        TBounds2D<float> bounds;
        model->GetBounds(bounds);
        visible = VisibleLocalRect(entity.mvp, bounds.Inflated(model->GetMaxGlyphPixelSize()));
    }
    const TextDrawCounts counts =
        DrawTextModel(EntityContext(entity, view, state), *model, unitScale, visible, PipelineIndex::AlphaCutout, glyphShapes_);
    stats_.glyphPagesDrawn += counts.glyphPages;
    stats_.shapeInstancesDrawn += counts.shapeInstances;
}

void Scene3DRenderer::DrawUIEntity3D(Entity3D& entity, const PipelineStateBlock& state) {
    auto* model = static_cast<UIModelImpl*>(entity.GetModel());
    const CornerColorTransform& corner = entity.GetCornerColors()[0];
    // The entity's alpha is folded into the colour scale's alpha, and entity.mvp alone carries the
    // model's placement.
    const float colour[8] = {corner.scale.r, corner.scale.g, corner.scale.b, corner.scale.a * entity.GetAlpha(),
                             corner.offset.r, corner.offset.g, corner.offset.b, corner.offset.a};
    DrawUIModel(*pass_, *model->GetHandle(), glm::value_ptr(entity.mvp), state, colour, false);
}

}  // namespace talvo::render
