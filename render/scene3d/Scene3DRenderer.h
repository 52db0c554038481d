#pragma once
// Draws 3D scenes into render contexts. Cards that pass the frustum are sorted by depth; opaque
// pictures first write depth with their inner quad (no blending, so what lies behind them is
// rejected early), then every card is blended back to front: its drop shadow, then its picture as
// an anti-aliased sprite (one-pixel feathered edges in screen space, optionally rounded corners and
// a colour transform per corner). Shadows are rendered once off-screen, blurred and kept as
// pictures; shape models are rendered once into an anti-aliased picture (fills of every kind) and
// drawn like pictures, their screen-space strokes straight over it; texts (from their glyph
// atlases, or from glyph outlines once larger than the largest raster, with their underlines and
// bullets) and UI models are drawn directly, with the same draws as the canvas walk. Each picture
// is rebuilt only when it is invalid or was evicted.
//
// The process-wide instance installs itself as the renderer's maker of 3D scenes and hooks into the
// frame cycle for its meshes. Frame-loop thread only; RenderScene3D must not be re-entered.

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "foundation/base/NonCopyable.h"
#include "render/backend/PipelineStateBlock.h"
#include "render/canvas/CanvasDrawState.h"
#include "render/canvas/ShapeDraws.h"
#include "render/core/RendererHook.h"
#include "render/core/Scene3DFactory.h"
#include "render/scene/ViewState.h"
#include "render/scene3d/Entity3D.h"
#include "render/scene3d/Scene3D.h"
#include "render/scene3d/SpriteMeshes.h"
#include "render/text/TextModel.h"

namespace talvo::render {

class RenderContext;
class RenderPass;
class Renderer;
class ShapeModelImpl;
class TextureObject;

// The view the cards of one draw are seen through.
struct SceneView3D {
    ViewState view;  // the viewport in pixels (for the projection helpers) and the time
    glm::mat4 viewProjection{1.0f};
    glm::mat4 inverseViewProjection{1.0f};
};

// The view through a camera into a viewport of points, `contentScale` pixels each.
SceneView3D MakeSceneView3D(const ViewParams& params, float contentScale);

// What the draws did, for tests and benchmarks (reset by ResetStatistics).
struct Scene3DStatistics {
    int32_t entitiesCulled = 0;
    int32_t spritesDrawn = 0;
    int32_t shadowsRendered = 0;  // shadow pictures drawn and blurred off-screen
    int32_t shadowsDrawn = 0;
    int32_t shapeCachesRendered = 0;
    int32_t glyphPagesDrawn = 0;
    int32_t shapeInstancesDrawn = 0;  // glyph outlines, underlines and bullets of texts
    int32_t hairlinesDrawn = 0;       // screen-space strokes of shapes
};

class Scene3DRenderer final : public RendererHook, public Scene3DFactory, NonCopyable {
public:
    explicit Scene3DRenderer(Renderer& renderer);
    ~Scene3DRenderer() override;

    // The process-wide instance, installed into the process-wide renderer on first use.
    static Scene3DRenderer& Get();

    // Needs a context with depth and stencil; refuses others (logged) and records nothing.
    RenderSceneResult RenderScene3D(RenderContext& context, Scene3D& scene, const ViewParams& params);

    // The cards' draws, recording into the pass being drawn.
    void DrawEntity3D(Entity3D& entity, const SceneView3D& view, const PipelineStateBlock& state);
    void RenderShadow3D(Entity3D& entity, const SceneView3D& view, const PipelineStateBlock& state);
    void DrawShapeEntity3D(Entity3D& entity, const SceneView3D& view, const PipelineStateBlock& state);
    // Glyph quads from the atlas page of the size class the text has on screen, or glyph outlines
    // when it is larger than the largest glyph raster; underlines and bullets as shapes.
    void DrawTextEntity3D(Entity3D& entity, const SceneView3D& view, const PipelineStateBlock& state);
    void DrawUIEntity3D(Entity3D& entity, const PipelineStateBlock& state);
    // The fills of the nearest ready level of the shape (requesting the wanted one) under the
    // context's matrix, colour and state: solid, gradient and bitmap fills (the placeholder while a
    // bitmap loads, which sets `contentPending`); screen-space strokes are left to DrawHairlines.
    // Sets `belowDesiredQuality` when another level was drawn.
    void DrawShapeModelLOD(const ShapeDrawContext& context, ShapeModelImpl& model, int32_t level);
    // The shape's screen-space strokes, straight onto the target: a picture of them would be as wide
    // as the scale it was made at, not a pixel at every scale.
    void DrawHairlines(const ShapeDrawContext& context, Entity3D& entity, ShapeModelImpl& model, int32_t level);

    // The last scene draw's culled and sorted lists.
    const std::vector<Entity3D*>& GetOpaqueList() const { return opaque_; }
    const std::vector<Entity3D*>& GetBlendedList() const { return blended_; }
    RenderContext* GetShapeCacheContext() const { return shapeCache_; }
    const Scene3DStatistics& GetStatistics() const { return stats_; }
    void ResetStatistics() { stats_ = Scene3DStatistics{}; }

    // Scene3DFactory.
    IScene3D* CreateScene3D() override;
    void DestroyScene3D(IScene3D* scene) override;
    RenderSceneResult RenderScene3D(RenderContext& context, IScene3D& scene, const ViewParams& params) override;

    // RendererHook.
    void OnReleaseDeviceObjects() override;
    void OnRestoreDeviceObjects() override;
    void OnShutdown() override;

private:
    // One card's sprite: where it is, what part of its picture it shows and how.
    struct SpriteParams {
        glm::mat4 model{1.0f};
        TBounds2D<float> clip;
        glm::vec2 imageSize{0.0f};
        float radius = 0.0f;
        const CornerColorTransform* corners = nullptr;
        bool cornerColors = false;
        float alpha = 1.0f;
        glm::vec2 texOffset{0.0f};
        glm::vec2 texScale{1.0f};
        TextureObject* texture = nullptr;
        SpriteMesh mesh = SpriteMesh::Outer;
    };

    static constexpr size_t kMaxShadowRun = 256;
    // The end of the run of blended cards from `begin` whose shadows may all be drawn before them.
    size_t FindShadowRun(size_t begin, const SceneView3D& view);
    // The pixel rectangle (about the viewport's centre) of a rectangle under `mvp`; empty when a
    // corner lies behind the eye.
    static TBounds2D<float> ScreenRect(const glm::mat4& mvp, const TBounds2D<float>& rect, const SceneView3D& view);
    // The texture a picture card shows now; null (content pending) when there is none yet.
    TextureObject* AcquirePictureTexture(Entity3D& entity, const SceneView3D& view);
    // The shared shape draws' view of a card: its MVP, corner colour pair 0 and alpha.
    ShapeDrawContext EntityContext(Entity3D& entity, const SceneView3D& view, const PipelineStateBlock& state);
    void DrawSprite(const SpriteParams& sprite, const SceneView3D& view, const PipelineStateBlock& state);
    // Draws the card into the blur helper and blurs it into its shadow picture; false while
    // something it shows is not ready.
    bool UpdateShadowPicture(Entity3D& entity, const SceneView3D& view);
    // The shape's picture (rendered again when invalid, evicted or too small) as a sprite.
    void DrawShapePicture(Entity3D& entity, ShapeModelImpl& model, const TBounds2D<float>& bounds, glm::vec2 extent,
                          const SceneView3D& view, const PipelineStateBlock& state);
    [[nodiscard]] bool EnsureShapeCacheContext(int32_t width, int32_t height);
    // The pictures of every entity of every scene let go of (the image manager is going away).
    void ForgetPictures();

    Renderer& renderer_;
    SpriteMeshes sprites_;
    std::vector<Entity3D*> opaque_;
    std::vector<Entity3D*> blended_;
    std::vector<TBounds2D<float>> runCards_;
    std::vector<ShapeInstance> glyphShapes_;
    RenderPass* pass_ = nullptr;  // the pass being recorded, only while a scene is drawn
    RenderSceneResult result_;
    RenderContext* shapeCache_ = nullptr;
    Scene3DStatistics stats_;
};

}  // namespace talvo::render
