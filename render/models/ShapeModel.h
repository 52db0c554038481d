#pragma once
// The render model of a vector shape. It owns a Shape2D and turns it on demand into GPU meshes at
// one of five levels of detail: coarse levels for shapes that cover few pixels, fine ones for shapes
// seen large. A level is tessellated on the main thread or as a TessellatorJob on a job-system
// worker (on a private copy of the shape, completed back on the main thread), uploaded through the
// mesh manager and kept until the mesh manager evicts one of its meshes or the device is reset.
// Evictions reach a level only at the end of the frame, never from inside the model's own calls, so
// a level stays whole (and drawable) for the rest of the frame in which one of its meshes went.
// Drawing picks the nearest ready level and requests the wanted one.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/jobs/JobHandle.h"
#include "foundation/types/Affine2D.h"
#include "render/gpu/MaterialManager.h"
#include "render/gpu/MeshManager.h"
#include "geometry/FillStyle.h"
#include "geometry/Shape2D.h"
#include "geometry/ShapeLOD.h"
#include "geometry/Tessellation.h"
#include "render/backend/GeometryNames.h"
#include "render/models/ModelHandles.h"
#include "render/models/ModelManager.h"
#include "render/models/RenderModel.h"

namespace talvo::render {

class ImageModelImpl;

// How a bitmap fill of the shape meets its image: one per image and distinct fill matrix. The
// matrix takes shape coordinates to image pixels; its inverse places the image in the shape.
struct BitmapFillBinding {
    ImageModelImpl* imageModel = nullptr;
    BitmapWrapMode wrapMode = BitmapWrapMode::Repeat;
    glm::mat3 matrix{1.0f};
    glm::mat3 inverse{1.0f};

    void SetMatrix(const glm::mat3& shapeToImage);
};

// The draw parameters of one style of the shape: its fill styles in order, then its stroke styles.
struct ShapeFill {
    FillStyle fill{Color(0.0f, 0.0f, 0.0f, 1.0f)};
    bool screenSpace = false;  // the stroke width is in screen pixels
    float width = 0.0f;
    int32_t dashPattern = -1;  // dashed-line material id, -1 for a solid line
    float dashOffset = 0.0f;
    float dashScale = 1.0f;
    // The pattern texture of a dashed screen-space stroke; null otherwise.
    DashedLineMaterial* dashMaterial = nullptr;
    // The binding of a bitmap fill; null for other fills.
    const BitmapFillBinding* bitmapFillBinding = nullptr;
};

class ShapeModelImpl final : public RenderModelBase<ShapeModel> {
public:
    enum class LODState : int32_t { None = 0, Pending = 1, Uploading = 2, Ready = 3 };

    // One tessellated mesh of a level with its draw ranges.
    struct LODMesh {
        GpuMesh* mesh = nullptr;
        std::vector<DrawRange> ranges;
        // Dashed screen-space strokes recompute their stroke lengths from the CPU copy.
        bool keepCpuMesh = false;
        bool uploaded = false;
        std::unique_ptr<MeshData> cpuMesh;
    };

    class LOD final : public IMeshUser {
    public:
        void OnMeshEvicted(GpuMesh* mesh) override;
        void OnMeshUploaded(GpuMesh* mesh) override;

        LODState GetState() const { return state; }
        const std::vector<LODMesh>& GetMeshes() const { return meshes; }

    private:
        friend class ShapeModelImpl;
        // Gives every GPU mesh back and frees the CPU copies.
        void DestroyMeshes();

        ShapeModelImpl* model = nullptr;
        std::vector<LODMesh> meshes;
        JobHandle job;
        LODState state = LODState::None;
        float appliedScaleRatio = 0.0f;
    };

    // With `generateNow`, level 3 is made at once. `meshes` and `materials` are the renderer's; without
    // materials, dashed strokes are drawn solid.
    ShapeModelImpl(std::unique_ptr<Shape2D> shape, bool generateNow, bool isGlyphShape, MeshManager& meshes,
                   const MaterialManager* materials);
    ~ShapeModelImpl() override;

    static int32_t SelectLOD(double sizeInPixels) { return render::SelectLOD(sizeInPixels); }
    static int32_t SelectLODForText(double size) { return render::SelectLODForText(size); }

    bool IsLODReady(int32_t level) const { return lods_[level].state == LODState::Ready; }
    bool HasReadyLOD() const;
    // The bytes the levels' GPU meshes take in the mesh pools.
    int64_t GetMeshBytes() const;
    const LOD& GetLOD(int32_t level) const { return lods_[level]; }
    void EnsureLOD(int32_t level);
    void RequestLODIfNotReady(int32_t level);
    // Synchronous for a single rounded rectangle, without `allowAsync` and for dashed strokes (whose
    // patterns are read on the main thread); otherwise a tessellation job is queued, or moved to the
    // front of its queue when it is already waiting.
    void RequestLOD(int32_t level, bool allowAsync);
    void GenerateLOD(int32_t level);

    const Shape2D& GetShape() const { return *shape_; }
    // No bound check: the index comes from a draw range.
    const ShapeFill& GetFill(int32_t index) const { return fills_[index]; }
    bool IsGlyphShape() const { return isGlyphShape_; }
    // The renderer frame that last drew the model (anywhere); -1 before the first.
    void NoteDrawn(int32_t frame) { lastDrawnFrame_ = frame; }
    int32_t GetLastDrawnFrame() const { return lastDrawnFrame_; }

    // The binding of a bitmap fill: the one of its image whose matrix equals the fill's, else a new one.
    const BitmapFillBinding* GetBitmapFillBinding(const BitmapFillDef& fill);
    // Gives every bitmap-fill binding of the model this shape-to-image matrix.
    void SetBitmapFillMatrix(const glm::mat3& shapeToImage);

    bool HasDashedScreenSpaceStroke() const { return hasDashedScreenSpaceStroke_; }
    // Some stroke's width is in screen pixels (dashed or not).
    bool HasScreenSpaceStrokes() const;
    // The widest stroke kept as wide on screen, in screen pixels (0 for none).
    float GetScreenStrokeWidth() const;
    float GetStrokeScaleRatio() const { return strokeScaleRatio_; }
    // The length of the transformed y axis over that of the transformed x axis.
    void SetStrokeScaleRatio(const Affine2D& transform);
    void UpdateStrokeLengthsIfNeeded();

    void GetBounds(TBounds2D<float>& bounds) const override { bounds = shape_->GetBounds(); }
    bool IsLoading() const override { return false; }
    bool IsLoaded() const override { return true; }
    bool HasFailed() const override { return false; }
    void ReleaseGPUResources() override { ReleaseAllLODs(); }
    void Rebuild() override;

private:
    TessellationRequest MakeRequest(int32_t level) const;
    // The patterns of the dashed strokes drawn as geometry (not in screen space), one per id.
    DashPatternList BuildDashPatterns() const;
    DashedLineMaterial* GetDashMaterial(int32_t id) const;
    void GenerateLODAsync(int32_t level);
    void StoreLODResult(TessJobResult result, int32_t level, bool deferred);
    void BuildFills();
    void UpdateStrokeLengths(int32_t level);
    void ReleaseAllLODs();

    std::unique_ptr<Shape2D> shape_;
    MeshManager& meshManager_;
    const MaterialManager* materials_;
    std::array<LOD, kShapeLODCount> lods_;
    std::vector<ShapeFill> fills_;
    std::unordered_map<uint32_t, std::vector<std::unique_ptr<BitmapFillBinding>>> bitmapFillBindings_;
    bool isGlyphShape_;
    int32_t lastDrawnFrame_ = -1;
    float strokeScaleRatio_ = 1.0f;
    bool hasDashedStroke_;
    bool hasDashedScreenSpaceStroke_;
};

// Makes a shape model in `models` that uploads its meshes through `meshes` and takes dash patterns
// from `materials` (without them, dashed strokes are drawn solid). With `generateNow`, level 3 is
// made at once.
ShapeModel* CreateShapeModel(ModelManager& models, MeshManager& meshes, const MaterialManager* materials,
                             std::unique_ptr<Shape2D> shape, bool generateNow, bool isGlyphShape = false);
// The same, owned by the returned handle.
ModelPtr<ShapeModel> MakeShapeModel(ModelManager& models, MeshManager& meshes, const MaterialManager* materials,
                                    std::unique_ptr<Shape2D> shape, bool generateNow = false,
                                    bool isGlyphShape = false);

}  // namespace talvo::render
