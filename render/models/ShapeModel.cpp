/*
 * Tessellates a 2D shape into GPU meshes at several levels of detail. Each level holds a state
 * (None, Pending, Uploading or Ready), a job handle and records for its meshes. GenerateLOD
 * tessellates on the calling thread and GenerateLODAsync queues a tessellator job; both end in
 * StoreLODResult, which builds the fill table once, wraps each resulting mesh and hands it to the
 * mesh manager either at once or deferred. The mesh manager calls back into each level on upload
 * and on eviction, so a level becomes Ready when all its meshes are uploaded and drops back to
 * None when any one is evicted. Screen-space dashed strokes get their per-vertex lengths
 * recomputed whenever the stroke scale ratio changes.
 */
#include "render/models/ShapeModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/jobs/JobSystem.h"
#include "geometry/TessellatorJob.h"
#include "render/backend/GeometryNames.h"
#include "render/models/ImageModel.h"

namespace talvo::render {
namespace {

// A mesh drawn mostly in small pieces (a shape of many little rectangles) keeps a CPU copy in its
// buffers, from which the back end builds those draws without asking the driver for the bytes; a
// mesh drawn in large ranges keeps none, so heavy art costs no second copy.
CpuCopy CopyFor(const MeshData& mesh, const std::vector<DrawRange>& ranges) {
    int64_t small = 0;
    for (const DrawRange& range : ranges) {
        if (range.primitive == PrimitiveKind::Triangles && range.indexCount <= kSmallDrawIndices) small += range.indexCount;
    }
    // A copy is kept when small triangle draws hold at least half the indices. With 6 small
    // indices out of 606, 12 < 606 gives None; with 300 small out of 500, 600 >= 500 gives Kept. A
    // mesh with no small ranges never keeps a copy.
    return small > 0 && 2 * small >= mesh.GetIndexCount() ? CpuCopy::Kept : CpuCopy::None;
}

}  // namespace

ShapeModelImpl::ShapeModelImpl(std::unique_ptr<Shape2D> shape, bool generateNow, bool isGlyphShape, MeshManager& meshes,
                               const MaterialManager* materials)
    : RenderModelBase(ModelKind::Shape),
      shape_(std::move(shape)),
      meshManager_(meshes),
      materials_(materials),
      isGlyphShape_(isGlyphShape),
      hasDashedStroke_(shape_->HasDashedStroke()),
      hasDashedScreenSpaceStroke_(shape_->HasScreenSpaceStroke()) {
    // Levels call back into the model for mesh release and manager access, so each one needs its
    // owner set before any mesh is made.
    for (LOD& lod : lods_) lod.model = this;
    // With generateNow, level 3 is tessellated and its meshes created before the constructor
    // returns.
    if (generateNow && !IsLODReady(3)) GenerateLOD(3);
}

// Cancels every pending job as well, so no tessellation result is delivered to a destroyed model.
ShapeModelImpl::~ShapeModelImpl() { ReleaseAllLODs(); }

bool ShapeModelImpl::HasReadyLOD() const {
    for (const LOD& lod : lods_) {
        if (lod.state == LODState::Ready) return true;
    }
    return false;
}

// Sums vertex and index allocation sizes over every level's meshes; a missing allocation counts as
// zero.
int64_t ShapeModelImpl::GetMeshBytes() const {
    int64_t bytes = 0;
    for (const LOD& lod : lods_) {
        for (const LODMesh& m : lod.meshes) {
            if (m.mesh == nullptr) continue;
            if (m.mesh->vertexAllocation != nullptr) bytes += m.mesh->vertexAllocation->size;
            if (m.mesh->indexAllocation != nullptr) bytes += m.mesh->indexAllocation->size;
        }
    }
    return bytes;
}

void ShapeModelImpl::EnsureLOD(int32_t level) {
    if (!IsLODReady(level)) GenerateLOD(level);
}

void ShapeModelImpl::RequestLODIfNotReady(int32_t level) {
    if (!IsLODReady(level)) RequestLOD(level, true);
}

void ShapeModelImpl::RequestLOD(int32_t level, bool allowAsync) {
    // Rounded rectangles, shapes with dashed strokes and callers that forbid async work are all
    // tessellated synchronously.
    if (shape_->IsRoundedRect() || !allowAsync || hasDashedStroke_) {
        GenerateLOD(level);
    } else {
        GenerateLODAsync(level);
    }
}

TessellationRequest ShapeModelImpl::MakeRequest(int32_t level) const {
    const ShapeLODParams& row = GetShapeLODParams(level);
    TessellationRequest request;
    // The job gets its own copy of the shape, unlike GenerateLOD, which reads it in place.
    request.shape = *shape_;
    request.precision = float(row.strokerPrecision);
    request.angleTolerance = float(row.angleTolerance);
    request.dashPatterns = BuildDashPatterns();
    request.level = level;
    request.textLevels = isGlyphShape_;
    return request;
}

DashedLineMaterial* ShapeModelImpl::GetDashMaterial(int32_t id) const {
    return materials_ != nullptr ? materials_->GetMaterial(id) : nullptr;
}

DashPatternList ShapeModelImpl::BuildDashPatterns() const {
    DashPatternList patterns;
    for (const StrokeStyle& stroke : shape_->GetStrokeStyles()) {
        // Negative ids mean no dash; screen-space strokes get their dash material through the fill
        // table in BuildFills instead.
        if (stroke.dash.dashPattern < 0 || stroke.screenSpace) continue;
        // An id without a material is left out, and its strokes are drawn solid.
        const DashedLineMaterial* material = GetDashMaterial(stroke.dash.dashPattern);
        if (material == nullptr) continue;
        DashPattern* entry = nullptr;
        // Each id gets one entry, however many strokes use it.
        for (DashPattern& p : patterns) {
            if (p.id == stroke.dash.dashPattern) entry = &p;
        }
        if (entry == nullptr) entry = &patterns.emplace_back(DashPattern{stroke.dash.dashPattern, {}});
        entry->lengths = material->GetPattern();
    }
    return patterns;
}

void ShapeModelImpl::GenerateLOD(int32_t level) {
    // Made here on the main thread, the shape needs no private copy.
    TessJobResult result = TessellateLevel(*shape_, level, BuildDashPatterns(), isGlyphShape_);
    LOD& lod = lods_[level];
    // The level is reset to None so that StoreLODResult, which drops results for Uploading or
    // Ready levels, accepts this one.
    lod.DestroyMeshes();
    lod.state = LODState::None;
    // Meshes are created now rather than deferred. A pending job for this level is not cancelled,
    // and its later result meets a Ready level and is dropped.
    StoreLODResult(std::move(result), level, false);
}

void ShapeModelImpl::GenerateLODAsync(int32_t level) {
    LOD& lod = lods_[level];
    // A second request for a pending level only moves its job forward.
    if (lod.state == LODState::Pending) {
        lod.job.MoveToFront();
        return;
    }
    // Uploading and Ready levels need nothing.
    if (lod.state != LODState::None) return;

    IJobSystem* jobs = JobSystem::Get();
    lod.state = LODState::Pending;
    // The handle cancels the job when the level is released or the model destroyed, and a cancelled
    // job's completion is never delivered, so the callback never outlives the model.
    lod.job = jobs->Add<TessellatorJob>(jobs->GetDefaultJobQueue(0), MakeRequest(level),
                                        [this, level](int32_t, TessJobResult result) {
                                            // Job results are stored deferred unless the shape has
                                            // a dashed screen-space stroke, which forces immediate
                                            // mesh creation.
                                            StoreLODResult(std::move(result), level, !hasDashedScreenSpaceStroke_);
                                        });
    if (!lod.job.IsValid()) {
        // The job was refused: a level left pending would never be made.
        lod.state = LODState::None;
        GenerateLOD(level);
    }
}

void ShapeModelImpl::StoreLODResult(TessJobResult result, int32_t level, bool deferred) {
    LOD& lod = lods_[level];
    // A late result for a level that was made meanwhile.
    if (lod.state == LODState::Uploading || lod.state == LODState::Ready) return;
    // The fill table is built from the first stored result and reused by later levels.
    BuildFills();
    // An empty deferred result has nothing to wait for and is Ready at once; otherwise the level
    // stays Uploading until OnMeshUploaded has seen every mesh.
    lod.state = deferred && !result.empty() ? LODState::Uploading : LODState::Ready;
    // Marks the new meshes as having no stroke lengths applied yet.
    lod.appliedScaleRatio = 0.0f;
    lod.meshes.reserve(result.size());

    const int32_t poolClass = hasDashedScreenSpaceStroke_ ? 1 : 0;
    for (TessMesh& entry : result) {
        LODMesh& m = lod.meshes.emplace_back();
        for (const DrawRange& range : entry.ranges) {
            // Ranges whose fill index lies outside the table are ignored here.
            if (range.fillIndex < 0 || range.fillIndex >= static_cast<int32_t>(fills_.size())) continue;
            const ShapeFill& fill = fills_[range.fillIndex];
            // A mesh that draws any screen-space dashed fill keeps its CPU copy, which
            // UpdateStrokeLengths rewrites and re-uploads.
            m.keepCpuMesh = m.keepCpuMesh || (fill.screenSpace && fill.dashPattern >= 0);
        }
        m.cpuMesh = std::make_unique<MeshData>(std::move(entry.mesh));
        m.ranges = std::move(entry.ranges);
        const CpuCopy copy = CopyFor(*m.cpuMesh, m.ranges);
        // Deferred meshes keep cpuMesh until OnMeshUploaded, which frees it unless keepCpuMesh is
        // set.
        if (deferred) {
            m.mesh = meshManager_.CreateMeshDeferred(*m.cpuMesh, &lod, copy);
        } else {
            // An eviction this upload causes, of an earlier mesh of this level too, reaches the
            // level only at the end of the frame.
            m.mesh = meshManager_.CreateMesh(*m.cpuMesh, &lod, poolClass, copy);
            m.uploaded = true;
            // On an immediate upload the CPU copy is dropped now unless stroke lengths need it.
            if (!m.keepCpuMesh) m.cpuMesh.reset();
        }
    }
    // Dashed screen-space shapes get stroke lengths for the current ratio right away; differences
    // of 0.001 or less are ignored.
    if (hasDashedScreenSpaceStroke_ && std::abs(lod.appliedScaleRatio - strokeScaleRatio_) > 0.001f) {
        UpdateStrokeLengths(level);
    }
}

void ShapeModelImpl::BuildFills() {
    if (!fills_.empty()) return;
    const std::span<const FillStyle> fillStyles = shape_->GetFillStyles();
    const std::vector<StrokeStyle>& strokeStyles = shape_->GetStrokeStyles();
    // Draw-range fill indices index this table: all fill styles first, then one entry per stroke
    // style, both in shape order.
    fills_.reserve(fillStyles.size() + strokeStyles.size());
    for (const FillStyle& fill : fillStyles) fills_.push_back(ShapeFill{fill});
    for (const StrokeStyle& stroke : strokeStyles) {
        DashedLineMaterial* material =
            stroke.screenSpace && stroke.dash.dashPattern >= 0 ? GetDashMaterial(stroke.dash.dashPattern) : nullptr;
        fills_.push_back(ShapeFill{stroke.fill, stroke.screenSpace, stroke.width, stroke.dash.dashPattern,
                                   stroke.dash.dashOffset, stroke.dash.dashScale, material});
    }
    for (ShapeFill& fill : fills_) {
        // Each bitmap fill is pointed at a binding shared by fills with the same image id and
        // matrix.
        if (const BitmapFillDef* bitmap = fill.fill.GetBitmap()) fill.bitmapFillBinding = GetBitmapFillBinding(*bitmap);
    }
}

bool ShapeModelImpl::HasScreenSpaceStrokes() const {
    // Reads the fill table, so it reports false until the first level has been stored.
    return std::any_of(fills_.begin(), fills_.end(), [](const ShapeFill& fill) { return fill.screenSpace; });
}

// The widest finite screen-space stroke; 0 when there is none or the fill table is not built yet.
float ShapeModelImpl::GetScreenStrokeWidth() const {
    float width = 0.0f;
    for (const ShapeFill& fill : fills_) {
        if (fill.screenSpace && std::isfinite(fill.width)) width = std::max(width, fill.width);
    }
    return width;
}

void BitmapFillBinding::SetMatrix(const glm::mat3& shapeToImage) {
    matrix = shapeToImage;
    // The inverse is stored with the matrix, so it is computed once per matrix change.
    inverse = CofactorInverse(shapeToImage);
}

const BitmapFillBinding* ShapeModelImpl::GetBitmapFillBinding(const BitmapFillDef& fill) {
    // Bindings are grouped by image id, and within one id a binding is reused only when its matrix
    // compares exactly equal.
    std::vector<std::unique_ptr<BitmapFillBinding>>& bindings = bitmapFillBindings_[fill.imageId];
    for (const auto& binding : bindings) {
        if (binding->matrix == fill.matrix) return binding.get();
    }
    auto binding = std::make_unique<BitmapFillBinding>();
    binding->imageModel = static_cast<ImageModelImpl*>(fill.imageModel);  // only image models are bound
    binding->wrapMode = fill.wrapMode;
    binding->SetMatrix(fill.matrix);
    bindings.push_back(std::move(binding));
    // Bindings are held on the heap, so returned pointers survive growth of the vector.
    return bindings.back().get();
}

void ShapeModelImpl::SetBitmapFillMatrix(const glm::mat3& shapeToImage) {
    // Every binding gets the same matrix, whatever its image id or the matrix it was found by.
    for (auto& [id, bindings] : bitmapFillBindings_) {
        for (auto& binding : bindings) binding->SetMatrix(shapeToImage);
    }
}

void ShapeModelImpl::SetStrokeScaleRatio(const Affine2D& t) {
    const glm::dvec2 xAxis = t.linear[0];
    const glm::dvec2 yAxis = t.linear[1];
    // The ratio of the y axis length to the x axis length: axes (2, 0) and (0, 6) give sqrt(36 /
    // 4) = 3.
    strokeScaleRatio_ = float(std::sqrt(glm::dot(yAxis, yAxis) / glm::dot(xAxis, xAxis)));
}

void ShapeModelImpl::UpdateStrokeLengthsIfNeeded() {
    if (!hasDashedScreenSpaceStroke_) return;
    for (int32_t level = 0; level < kShapeLODCount; ++level) {
        // Only Ready levels whose applied ratio is off by more than 0.001 are redone.
        if (lods_[level].state == LODState::Ready && std::abs(lods_[level].appliedScaleRatio - strokeScaleRatio_) > 0.001f) {
            UpdateStrokeLengths(level);
        }
    }
}

void ShapeModelImpl::UpdateStrokeLengths(int32_t level) {
    LOD& lod = lods_[level];
    for (LODMesh& m : lod.meshes) {
        // Only line meshes carry stroke lengths.
        if (!m.cpuMesh || m.cpuMesh->GetVertexStride() != int32_t(sizeof(StrokeVertex))) continue;
        // Meshes the mesh manager no longer holds are skipped.
        if (m.mesh == nullptr || meshManager_.Touch(m.mesh) == nullptr) continue;
        const int32_t count = m.cpuMesh->GetVertexCount();
        float length = 0.0f;
        // Accumulates polyline length with y scaled by the ratio: vertices (0, 0), (3, 0) and (3,
        // 2) with ratio 2 give lengths 0, 3 and 7.
        for (int32_t k = 0; k < count; ++k) {
            StrokeVertex* v = m.cpuMesh->GetVertex<StrokeVertex>(k);
            if (k > 0) {
                const StrokeVertex* before = m.cpuMesh->GetVertex<StrokeVertex>(k - 1);
                const float dx = v->x - before->x;
                const float dy = (v->y - before->y) * strokeScaleRatio_;
                length += std::sqrt(dx * dx + dy * dy);
            }
            v->strokeLength = length;
        }
        // Re-uploads the whole vertex range, starting at the first vertex.
        meshManager_.UpdateVertices(m.mesh, 0, count * m.cpuMesh->GetVertexStride(), m.cpuMesh->GetVertex<StrokeVertex>(0));
    }
    // The ratio is recorded even when some meshes were skipped.
    lod.appliedScaleRatio = strokeScaleRatio_;
}

void ShapeModelImpl::Rebuild() {
    // After a device reset only level 1 is made again here; other levels return when they are
    // requested.
    if (!IsLODReady(1)) GenerateLOD(1);
}

void ShapeModelImpl::ReleaseAllLODs() {
    for (LOD& lod : lods_) {
        lod.DestroyMeshes();
        lod.state = LODState::None;
        // Cancelling the job means a pending result is never delivered to the cleared level.
        lod.job.Cancel();
    }
}

void ShapeModelImpl::LOD::DestroyMeshes() {
    // Each mesh goes back to the owning model's mesh manager.
    for (LODMesh& m : meshes) model->meshManager_.Release(m.mesh);
    meshes.clear();
}

void ShapeModelImpl::LOD::OnMeshEvicted(GpuMesh*) {
    // The level is drawn whole or not at all; releasing the evicted mesh again does nothing.
    DestroyMeshes();
    state = LODState::None;
}

void ShapeModelImpl::LOD::OnMeshUploaded(GpuMesh* mesh) {
    // Upload reports for a level that was reset or is already Ready are ignored.
    if (state != LODState::Uploading) return;
    bool all = true;
    for (LODMesh& m : meshes) {
        if (m.mesh == mesh) {
            m.uploaded = true;
            if (!m.keepCpuMesh) m.cpuMesh.reset();
        }
        all = all && m.uploaded;
    }
    // The level turns Ready only once every one of its meshes has reported an upload.
    if (all) state = LODState::Ready;
}

// Handle forwarders and the makers.

ShapeModelImpl* ShapeModel::GetImpl() { return static_cast<ShapeModelImpl*>(impl_); }
const ShapeModelImpl* ShapeModel::GetImplConst() const { return static_cast<const ShapeModelImpl*>(impl_); }

ShapeModel* CreateShapeModel(ModelManager& models, MeshManager& meshes, const MaterialManager* materials,
                             std::unique_ptr<Shape2D> shape, bool generateNow, bool isGlyphShape) {
    // The model constructor takes the shape first, unlike the maker's own argument order.
    return models.Create<ShapeModelImpl>(std::move(shape), generateNow, isGlyphShape, meshes, materials);
}

ModelPtr<ShapeModel> MakeShapeModel(ModelManager& models, MeshManager& meshes, const MaterialManager* materials,
                                    std::unique_ptr<Shape2D> shape, bool generateNow, bool isGlyphShape) {
    // The new handle is wrapped so that its deleter returns the model to the manager.
    return models.MakeOwned(CreateShapeModel(models, meshes, materials, std::move(shape), generateNow, isGlyphShape));
}

}  // namespace talvo::render
