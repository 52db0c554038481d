#pragma once
// Draws a 2D canvas scene into a render context. The scene's grid gives the entities that can be
// visible; those that cannot contribute a pixel (hidden, fully transparent, smaller than two
// pixels) are dropped, and the entity tree is walked in order with masks in the stencil buffer.
// Every entity is drawn with what is ready now (a shape's nearest ready level of detail, a
// placeholder while an image loads); the result says whether the frame was complete.
//
// The walk's state (current pass, mask stack, result) lives here for the duration of one
// RenderEntities, which must not be re-entered. Frame-loop thread only.

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "foundation/base/NonCopyable.h"
#include "foundation/types/Bounds2D.h"
#include "render/backend/BackendTypes.h"
#include "render/backend/PipelineTable.h"
#include "render/canvas/BlurPasses.h"
#include "render/canvas/CanvasDrawState.h"
#include "render/canvas/HairlineBatch.h"
#include "render/canvas/ShapeDraws.h"
#include "render/core/RendererHook.h"
#include "geometry/Effects.h"
#include "render/backend/GeometryNames.h"
#include "render/scene/ViewState.h"

namespace talvo::render {

class EntityImpl;
class ImageResourceImpl;
class RenderContext;
class Renderer;
class SceneImpl;
class ShapeModelImpl;
class TextModelImpl;
class TiledImageImpl;
class TextureObject;
class UIModelImpl;
struct BitmapFillBinding;
struct GpuMesh;
struct ShapeFill;
struct ShapeInstance;

// What one frame's canvas draws did (reset by ResetStatistics).
struct CanvasStatistics {
    int32_t entitiesVisited = 0;
    int32_t entitiesDrawn = 0;
    int32_t gridCulled = 0;
    int32_t alphaCulled = 0;
    int32_t sizeCulled = 0;
    int32_t shapesDrawn = 0;
    int32_t imagesDrawn = 0;
    int32_t videosDrawn = 0;
    int32_t texturedDraws = 0;
    int32_t uiModelsDrawn = 0;
    int32_t tiledImagesDrawn = 0;
    int32_t zebImagesDrawn = 0;
    int32_t textsDrawn = 0;
    int32_t glyphPagesDrawn = 0;
    int32_t shapeInstancesDrawn = 0;
    int32_t xvgEntities = 0;
};

class CanvasRenderer;

// Draws the entities of kind "xvg" (vector graphics): installed by the module that owns them, so
// that the canvas walk needs to know nothing of vector graphics. Without one, such an entity is a
// plain group whose children are drawn.
class IXVGEntityDrawer {
public:
    virtual ~IXVGEntityDrawer() = default;
    // Draws what the entity shows by itself (a picture standing in for its content) and tells
    // whether the walk goes on to draw its children; sets `result` for what is not ready yet.
    virtual bool DrawXVGEntity(CanvasRenderer& canvas, EntityImpl& entity, const ViewState& view,
                               RenderSceneResult& result) = 0;
    // After the children of an entity for which DrawXVGEntity said to draw them: `complete` tells
    // whether the entity and everything below it drew at the quality wanted, with nothing pending.
    virtual void AfterXVGChildren(CanvasRenderer& canvas, EntityImpl& entity, bool complete) {
        (void)canvas;
        (void)entity;
        (void)complete;
    }
};

// Draws the entities that carry effects (filters, a blend mode) through offscreen pictures of their
// subtrees: installed by the module that owns the effects. Without one, such an entity is drawn as
// if it had none.
class IEntityEffectDrawer {
public:
    virtual ~IEntityEffectDrawer() = default;
    // Draws the entity and its subtree with `effects` into the walk's current pass
    // (GetCurrentPass), under the current masks (GetCurrentDrawState).
    virtual void DrawWithEffects(CanvasRenderer& canvas, EntityImpl& entity, const EntityEffects& effects) = 0;
};

class CanvasRenderer final : public RendererHook, NonCopyable {
public:
    explicit CanvasRenderer(Renderer& renderer);
    ~CanvasRenderer() override;

    // The process-wide canvas drawing of the process-wide renderer.
    static CanvasRenderer& Get();

    // Draws the scene into the context. Without a stencil buffer the context is refused (logged)
    // and nothing is recorded. With `discardIfIncomplete`, an incomplete frame leaves the context's
    // stream as it was before the call.
    RenderSceneResult RenderScene(RenderContext& context, SceneImpl& scene, const ViewParams& viewParams,
                                  bool discardIfIncomplete);
    // The walk itself, for any root and any list of entities that passed culling.
    RenderSceneResult RenderEntities(RenderContext& context, EntityImpl& root,
                                     const std::vector<EntityImpl*>& visibleEntities, const ViewState& view);

    // Whether everything these entities need to be drawn at the wanted quality is loaded; asks for
    // what is missing (every entity is examined). Groups are ready; an image that failed is ready.
    bool AreEntitiesReady(const std::vector<EntityImpl*>& entities, const ViewState& view);

    // The drawer of vector-graphics entities, or null; not owned. The drawer removes itself before it dies.
    void SetXVGEntityDrawer(IXVGEntityDrawer* drawer) { xvgDrawer_ = drawer; }
    IXVGEntityDrawer* GetXVGEntityDrawer() const { return xvgDrawer_; }
    // Inside DrawXVGEntity: the texture over a rectangle of the entity's local space, under the
    // entity's colour transform and the current masks.
    void DrawPictureQuad(EntityImpl& entity, TextureObject* texture, const TBounds2D<float>& rect);

    // The drawer of entities with effects, or null; not owned. The drawer removes itself before it dies.
    void SetEffectDrawer(IEntityEffectDrawer* drawer) { effectDrawer_ = drawer; }
    IEntityEffectDrawer* GetEffectDrawer() const { return effectDrawer_; }
    // Inside DrawWithEffects: the pass, view and draw state (masks) of the walk.
    RenderPass* GetCurrentPass() const { return pass_; }
    // The context the walk draws into (null outside a walk), and whether the walk draws there now
    // rather than into a picture of a subtree, and outside a mask.
    RenderContext* GetWalkContext() const { return walkContext_; }
    bool IsDrawingIntoWalkTarget() const;
    const ViewState* GetCurrentView() const { return view_; }
    PipelineStateBlock GetCurrentDrawState() const { return DrawState(); }
    // Inside DrawWithEffects: draws the entity (without its own effects and mask) and its subtree
    // into `context`, cleared first, as they would fall on the walk's target with `origin` (in the
    // target's pixels) at the context's top-left corner. The context needs a stencil buffer.
    void DrawSubtreeInto(RenderContext& context, EntityImpl& entity, int32_t originX, int32_t originY);
    // Inside DrawWithEffects: the entity and its subtree as if it had no effects.
    void DrawEntityAndChildren(EntityImpl& entity);

    // The children of the last walk's root whose subtrees drew something still pending, in drawing
    // order: what a caller waiting for a complete picture is waiting for.
    const std::vector<EntityImpl*>& GetPendingEntities() const { return pendingEntities_; }

    BlurPasses& GetBlurPasses() { return blur_; }
    const CanvasStatistics& GetStatistics() const { return stats_; }
    void ResetStatistics() { stats_ = CanvasStatistics{}; }

    // The part of the view that the entity's local space shows.
    static TBounds2D<float> GetVisibleLocalRect(const EntityImpl& entity, const ViewState& view);
    // Local coordinates to clip space for an entity with this world transform.
    static glm::mat4 ComputeDrawMatrix(const EntityImpl& entity, const ViewState& view);

    void OnReleaseDeviceObjects() override { blur_.ReleaseContexts(); }
    void OnShutdown() override { blur_.ReleaseContexts(); }

private:
    void DrawEntityTree(EntityImpl& entity);
    // DrawEntityAndChildren within the walk: hairlines may still wait when it returns.
    void WalkEntityAndChildren(EntityImpl& entity);
    // Draws the hairlines waiting in the batch; before anything but a shape's range is recorded.
    void FlushHairlines();
    void DrawEntitySubtree(EntityImpl& entity);
    void DrawMask(EntityImpl& mask);
    void DrawMaskTree(EntityImpl& entity);
    void DrawMaskCover(EntityImpl& mask, int32_t depthAfterPop);
    bool DrawEntity(EntityImpl& entity);
    PipelineStateBlock DrawState() const;

    // Shapes.
    void DrawShapeEntity(EntityImpl& entity, ShapeModelImpl& model);
    void DrawBitmapFill(EntityImpl& entity, const GpuMesh& mesh, const DrawRange& range, const ShapeFill& fill);
    // The shared shape draws' view of an entity: its draw matrix, colour transform, alpha and state.
    ShapeDrawContext EntityShapeContext(EntityImpl& entity);
    // A fill from a tiled image: one texture for a level of one tile, else the shape marked in the
    // stencil's top bit and covered by the level's visible tiles (each pixel drawn once).
    void DrawTiledBitmapFill(EntityImpl& entity, const GpuMesh& mesh, const DrawRange& range,
                             const BitmapFillBinding& binding, TiledImageImpl& image);

    // Images.
    void DrawImageEntity(EntityImpl& entity, ImageResourceImpl& resource);
    // Tiled pyramids draw the visible tiles of the nearest loaded level; the placeholder until
    // their smallest levels are here.
    void DrawTiledImageEntity(EntityImpl& entity, ImageResourceImpl& resource);
    void DrawSingleTileLevel(EntityImpl& entity, const TiledImageImpl& image, int32_t level);
    void DrawTiledImageLevel(EntityImpl& entity, TiledImageImpl& image, int32_t level);
    // GIF and ZEB images: the current frame (or the first while image animation is off).
    void DrawGIFEntity(EntityImpl& entity, ImageResourceImpl& resource);
    void DrawZEBEntity(EntityImpl& entity, ImageResourceImpl& resource);
    bool IsAnimatedImageReady(EntityImpl& entity, ImageResourceImpl& resource, const ViewState& view);
    void DrawTexturedQuad(EntityImpl& entity, const glm::mat4& quadMatrix, TextureObject* texture,
                          const glm::vec4& uvRect);
    // The same with another pipeline and its own pixel block.
    void DrawTexturedQuadWith(EntityImpl& entity, const glm::mat4& quadMatrix, TextureObject* texture,
                              const glm::vec4& uvRect, PipelineIndex pipelineIndex, const void* pixelBlock,
                              int32_t pixelSize);
    void DrawPlaceholderImage(EntityImpl& entity);

    // Texts: glyph pages from the atlases, or glyph outlines when the text is larger on screen than
    // the largest glyph raster; decorations are always shapes.
    void DrawTextEntity(EntityImpl& entity, TextModelImpl& model);
    bool IsTiledImageReady(EntityImpl& entity, TiledImageImpl& image, const ViewState& view);
    bool IsTextReady(EntityImpl& entity, TextModelImpl& model, const ViewState& view);
    void DrawUIEntity(EntityImpl& entity, UIModelImpl& model);

    Renderer& renderer_;
    IXVGEntityDrawer* xvgDrawer_ = nullptr;
    IEntityEffectDrawer* effectDrawer_ = nullptr;
    BlurPasses blur_;
    CanvasStatistics stats_;

    // The walk's state.
    RenderPass* pass_ = nullptr;
    const ViewState* view_ = nullptr;
    std::vector<EntityImpl*> maskStack_;
    HairlineBatch hairlines_;
    bool recordingMask_ = false;
    RenderSceneResult result_;
    EntityImpl* walkRoot_ = nullptr;
    RenderContext* walkContext_ = nullptr;
    std::vector<EntityImpl*> pendingEntities_;
    std::vector<EntityImpl*> visible_;
    std::vector<ShapeInstance> glyphShapes_;
    int32_t drawCounter_ = 0;
};

}  // namespace talvo::render
