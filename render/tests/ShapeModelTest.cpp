/*
 * Exercises ShapeModelImpl, which turns a Shape2D into per-level meshes through a MeshManager and
 * a MaterialManager on a recording backend. The fixture builds those managers over one
 * RecordingBackend and starts a test job system for each test. Asynchronous requests go to
 * workers, their completions run on the main thread in Settle, and the meshes they store become
 * ready only after MeshManager::ProcessUploads. The tests also cover results that arrive late and
 * must be dropped, evictions that empty a whole level, bitmap fill bindings that are shared, and
 * dashed stroke lengths that follow the view scale.
 */
#include "render/models/ShapeModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/clock/ManualClock.h"
#include "foundation/testing/TestJobSystem.h"
#include "render/recording/RecordingBackend.h"
#include "render/gpu/ImageManager.h"
#include "render/core/Renderer.h"
#include "render/models/ModelManager.h"

namespace talvo::render {
namespace {

const Color kRed(1.0f, 0.0f, 0.0f, 1.0f);

// The owner of a mesh that pushes the model's meshes out.
struct NoMeshUser : IMeshUser {
    void OnMeshEvicted(GpuMesh*) override {}
    void OnMeshUploaded(GpuMesh*) override {}
};

// Its bounds run from (0, 0) to (100, 100), which the model manager test expects from GetBounds.
std::unique_ptr<Shape2D> Square() {
    auto s = Shape2D::Create();
    s->ClosePath();
    s->MoveTo(0, 0);
    s->LineTo(100, 0);
    s->LineTo(100, 100);
    s->LineTo(0, 100);
    s->SetStyle(FillStyle(kRed));
    return s;
}

// Even when asked for asynchronously, this shape is generated on the calling thread, as the first
// test checks.
std::unique_ptr<Shape2D> RoundedRect() {
    auto s = Shape2D::Create();
    s->MoveTo(0, 0);
    s->AddRoundedRect(40, 30, 5);
    s->SetStyle(FillStyle(kRed));
    return s;
}

// The open polyline (0, 0), (3, 0), (3, 2) with a dashed stroke one pixel wide.
std::unique_ptr<Shape2D> DashedScreenSpaceLine() {
    auto s = Shape2D::Create();
    s->MoveTo(0, 0);
    s->LineTo(3, 0);
    s->LineTo(3, 2);
    StrokeStyle stroke(FillStyle(kRed), 1.0f, LineCap::Butt, LineCap::Butt, LineJoin::Miter, 3.0f);
    // With screenSpace set, the per-vertex stroke lengths follow the ratio given to
    // SetStrokeScaleRatio, which the last test checks.
    stroke.screenSpace = true;
    // Pattern 0 names the first dashed-line material. Tests that need a real pattern create it
    // before making the model.
    stroke.dash.dashPattern = 0;
    s->SetStrokeStyle(stroke);
    return s;
}

// A fill and a screen-space stroke: two meshes of different vertex layouts.
std::unique_ptr<Shape2D> FilledAndOutlined() {
    auto shape = Square();
    StrokeStyle stroke(FillStyle(kRed), 2.0f, LineCap::Butt, LineCap::Butt, LineJoin::Miter, 3.0f);
    // The eviction tests rely on this level having exactly two meshes, so that storing or
    // uploading one can push the other out.
    stroke.screenSpace = true;
    shape->SetStrokeStyle(stroke);
    return shape;
}

// Each member is built after the ones it is given: buffers on the backend, meshes on the buffers
// and the clock, materials on the images and the upload queue. They are destroyed in the reverse
// order.
class ShapeModelTest : public ::testing::Test {
protected:
    // The job system runs only between SetUp and TearDown, so every asynchronous request made in a
    // test body has workers to go to.
    void SetUp() override { jobs.Start(); }
    void TearDown() override { jobs.Stop(); }

    // The model uses the fixture's meshes and materials. Tests hold it in a local, so it is
    // destroyed before the fixture members it points at.
    std::unique_ptr<ShapeModelImpl> Make(std::unique_ptr<Shape2D> shape, bool generateNow = false) {
        return std::make_unique<ShapeModelImpl>(std::move(shape), generateNow, false, meshes, &materials);
    }
    // Runs completions on this thread (the main thread's part) until the job system has nothing left.
    void Settle() { ASSERT_TRUE(jobs.Settle()); }

    RecordingBackend backend;
    BufferManager buffers{&backend};
    ManualClock clock;
    MeshManager meshes{buffers, clock};
    ImageManager images;
    ImageUploadQueue uploads{images};
    MaterialManager materials{images, uploads};
    // Jobs() gives the underlying job system, and Main() gives the main-thread queue where
    // completions wait until Settle.
    testing::TestJobSystem jobs;
};

TEST_F(ShapeModelTest, SynchronousLevelsAreUploadedAtOnce) {
    // With generateNow, level 3 is built inside the constructor, so it is ready without any Settle
    // or ProcessUploads.
    auto model = Make(Square(), true);
    EXPECT_EQ(model->GetKind(), ModelKind::Shape);
    EXPECT_TRUE(model->IsLoaded());
    EXPECT_TRUE(model->IsLODReady(3)) << "generateNow makes level 3";
    EXPECT_FALSE(model->IsLODReady(1));
    const auto& level = model->GetLOD(3).GetMeshes();
    ASSERT_EQ(level.size(), 1u);
    EXPECT_TRUE(level[0].uploaded);
    EXPECT_NE(level[0].mesh, nullptr);
    EXPECT_EQ(level[0].cpuMesh, nullptr) << "the CPU copy goes once uploaded";
    // Each mesh range records a fillIndex into the model's fill table, and here that entry is the
    // square's red fill.
    EXPECT_EQ(model->GetFill(level[0].ranges[0].fillIndex).fill, FillStyle(kRed));

    // Passing false makes the level on this thread, so it is ready as soon as the call returns.
    model->RequestLOD(0, false);
    EXPECT_TRUE(model->IsLODReady(0));
    auto rounded = Make(RoundedRect());
    rounded->RequestLOD(2, true);
    EXPECT_TRUE(rounded->IsLODReady(2)) << "a rounded rectangle is never sent to a worker";
    // After ReleaseGPUResources no level is ready, and Rebuild makes level 1 again.
    rounded->ReleaseGPUResources();
    EXPECT_FALSE(rounded->HasReadyLOD());
    rounded->Rebuild();
    EXPECT_TRUE(rounded->IsLODReady(1));
}

TEST_F(ShapeModelTest, BitmapFillsShareOneBindingPerImageAndMatrix) {
    // Two fills of image 7 with one matrix, a third with another matrix, a stroke like the first.
    const glm::mat3 twice(glm::vec3(2, 0, 0), glm::vec3(0, 2, 0), glm::vec3(0, 0, 1));
    const glm::mat3 moved(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(5, 0, 1));
    auto shape = Square();
    // Subtracting one from the value SetStyle returns gives the index that GetFill takes.
    const int32_t red = static_cast<int32_t>(shape->SetStyle(FillStyle(kRed))) - 1;
    const int32_t a = static_cast<int32_t>(shape->SetStyle(FillStyle(BitmapFillDef(7, nullptr, BitmapWrapMode::Clamp, twice)))) - 1;
    const int32_t b = static_cast<int32_t>(shape->SetStyle(FillStyle(BitmapFillDef(7, nullptr, BitmapWrapMode::Clamp, moved)))) - 1;
    // Stroke entries follow all the fill styles, so the first stroke's index equals the number of
    // fill styles.
    const auto stroke = static_cast<int32_t>(shape->GetFillStyles().size());  // the first stroke style
    shape->SetStrokeStyle(StrokeStyle(FillStyle(BitmapFillDef(7, nullptr, BitmapWrapMode::Clamp, twice)), 1.0f, LineCap::Butt,
                                      LineCap::Butt, LineJoin::Miter, 3.0f));
    auto model = Make(std::move(shape));
    // The bindings are read only after level 1 has been generated.
    model->GenerateLOD(1);
    const BitmapFillBinding* first = model->GetFill(a).bitmapFillBinding;
    const BitmapFillBinding* second = model->GetFill(b).bitmapFillBinding;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The same image with a different matrix gets its own binding. The stroke, which has the same
    // image and matrix as fill a, reuses a's binding, and a solid fill has none.
    EXPECT_NE(first, second);
    EXPECT_EQ(model->GetFill(stroke).bitmapFillBinding, first);
    EXPECT_EQ(model->GetFill(red).bitmapFillBinding, nullptr);
    EXPECT_EQ(first->wrapMode, BitmapWrapMode::Clamp);
    // The stored matrix takes shape units to image pixels; the inverse places the image.
    EXPECT_EQ(first->matrix, glm::mat3(glm::vec3(0.5f, 0, 0), glm::vec3(0, 0.5f, 0), glm::vec3(0, 0, 1)));
    // SetBitmapFillMatrix overwrites the matrix of every binding. Here the matrix moves by (5, 0),
    // so the stored inverse moves by (-5, 0).
    model->SetBitmapFillMatrix(moved);
    EXPECT_EQ(first->matrix, moved);
    EXPECT_EQ(second->matrix, moved);
    EXPECT_EQ(first->inverse, glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(-5, 0, 1)));
}

TEST_F(ShapeModelTest, TheModelManagerMakesShapeModelsOnTheRenderersManagers) {
    ModelManager models;
    // The model is made on GetMeshManager and GetMaterialManager, not on the fixture's managers,
    // and it is reached through a ModelPtr handle.
    ModelPtr<ShapeModel> handle = MakeShapeModel(models, GetMeshManager(), &GetMaterialManager(), Square());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetKind(), ModelKind::Shape);
    TBounds2D<float> b;
    EXPECT_EQ(handle->GetBounds(b), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(100.0f)));
    EXPECT_FALSE(handle->GetImpl()->HasReadyLOD()) << "made without generating";
    // The last argument true yields a glyph shape. The handle returned here is a temporary, so it
    // is gone at the end of the statement.
    EXPECT_TRUE(CreateShapeModel(models, GetMeshManager(), &GetMaterialManager(), Square(), false, true)->GetImpl()->IsGlyphShape());
    handle.reset();
    // Once both handles are released, the manager reports one model, and DestroyAll clears
    // whatever remains before the manager goes out of scope.
    EXPECT_EQ(models.GetModelCount(), 1u);
    models.DestroyAll();
}

TEST_F(ShapeModelTest, AsynchronousLevelsCompleteOnTheMainThreadThenUpload) {
    auto model = Make(Square());
    model->RequestLOD(2, true);
    model->RequestLOD(2, true);  // already pending: only moved to the front
    EXPECT_EQ(model->GetLOD(2).GetState(), ShapeModelImpl::LODState::Pending);
    // Workers never touch the model: nothing changes until the main thread runs the completion.
    ASSERT_TRUE(testing::WaitFor([&] { return !jobs.Main().IsIdle(); }));
    EXPECT_EQ(model->GetLOD(2).GetState(), ShapeModelImpl::LODState::Pending);
    // The completion stores the mesh but leaves its upload queued, so the state is Uploading and
    // the mesh has no vertex allocation yet.
    Settle();
    EXPECT_EQ(model->GetLOD(2).GetState(), ShapeModelImpl::LODState::Uploading);
    EXPECT_EQ(model->GetLOD(2).GetMeshes()[0].mesh->vertexAllocation, nullptr);
    // ProcessUploads carries out the queued upload. Only then is the level ready and its CPU copy
    // freed.
    meshes.ProcessUploads(1000.0);
    EXPECT_TRUE(model->IsLODReady(2));
    EXPECT_NE(model->GetLOD(2).GetMeshes()[0].mesh->vertexAllocation, nullptr);
    EXPECT_EQ(model->GetLOD(2).GetMeshes()[0].cpuMesh, nullptr);

    auto empty = Make(Shape2D::Create());
    // An empty shape still needs Settle before its level is ready, and it then skips the uploading
    // step.
    empty->RequestLODIfNotReady(1);
    Settle();
    EXPECT_TRUE(empty->IsLODReady(1)) << "an empty result has nothing to upload";
}

TEST_F(ShapeModelTest, LateResultsAreNotDeliveredOrAreDropped) {
    // These are three ways a result can come too late: the model released its resources, made the
    // level itself in the meantime, or was destroyed.
    auto released = Make(Square());
    released->RequestLOD(1, true);
    released->ReleaseGPUResources();
    auto replaced = Make(Square());
    replaced->RequestLOD(1, true);
    // This makes the level on this thread while the job is in flight, and the later completion
    // must not replace these meshes.
    replaced->GenerateLOD(1);
    const GpuMesh* made = replaced->GetLOD(1).GetMeshes()[0].mesh;
    auto destroyed = Make(Square());
    destroyed->RequestLOD(1, true);
    destroyed.reset();  // the completion must not reach a destroyed model
    Settle();
    // Releasing resources resets the pending level to None, and the completion does not bring it
    // back.
    EXPECT_EQ(released->GetLOD(1).GetState(), ShapeModelImpl::LODState::None);
    EXPECT_TRUE(replaced->IsLODReady(1));
    ASSERT_EQ(replaced->GetLOD(1).GetMeshes().size(), 1u);
    EXPECT_EQ(replaced->GetLOD(1).GetMeshes()[0].mesh, made);
    // No upload stays queued from any of the dropped results.
    EXPECT_EQ(meshes.GetPendingCount(), 0u);
}

TEST_F(ShapeModelTest, EvictingOneMeshEmptiesTheWholeLevel) {
    auto model = Make(FilledAndOutlined());
    model->GenerateLOD(2);
    ASSERT_EQ(model->GetLOD(2).GetMeshes().size(), 2u);
    const int32_t resident = meshes.GetResidentBytes();

    // With the budget equal to the bytes already resident, any new mesh goes over it and forces an
    // eviction.
    meshes.SetBudget(resident);
    NoMeshUser other;
    // This mesh belongs to a different user, so the eviction falls on one of the model's meshes.
    GpuMesh* newer = meshes.CreateMesh(MeshData(VertexType::Position2, 4, 0, false), &other, 0);
    // Owners hear of evictions here. The model then drops the whole level, not just the mesh that
    // was evicted.
    meshes.ProcessEvictions();
    EXPECT_EQ(model->GetLOD(2).GetState(), ShapeModelImpl::LODState::None);
    EXPECT_TRUE(model->GetLOD(2).GetMeshes().empty());
    // Only the newer four-vertex mesh stays resident.
    EXPECT_EQ(meshes.GetResidentBytes(), 32) << "both meshes of the level were given back";
    // The mesh made outside any model has to be given back by hand.
    meshes.Release(newer);
}

TEST_F(ShapeModelTest, ALevelRemadeBeforeItHearsOfAnEvictionKeepsItsNewMeshes) {
    auto model = Make(FilledAndOutlined());
    model->GenerateLOD(2);
    meshes.SetBudget(meshes.GetResidentBytes());
    NoMeshUser other;
    GpuMesh* newer = meshes.CreateMesh(MeshData(VertexType::Position2, 4, 0, false), &other, 0);
    // Creating the mesh only marks one of the level's meshes for eviction, and the model is told
    // later, in ProcessEvictions.
    ASSERT_EQ(meshes.GetPendingEvictionCount(), 1u);
    EXPECT_TRUE(model->IsLODReady(2)) << "whole until the end of the frame";

    // Lifting the budget lets the remade level keep its new meshes.
    meshes.SetBudget(std::numeric_limits<int32_t>::max());
    model->GenerateLOD(2);  // gives the evicted mesh back before being told
    meshes.ProcessEvictions();
    EXPECT_TRUE(model->IsLODReady(2));
    ASSERT_EQ(model->GetLOD(2).GetMeshes().size(), 2u);
    // Each new mesh still has a retireFrame of -1, so the late eviction notice reached none of
    // them.
    for (const auto& m : model->GetLOD(2).GetMeshes()) EXPECT_EQ(m.mesh->retireFrame, -1);
    meshes.Release(newer);
}

TEST_F(ShapeModelTest, ALevelEvictedWhileBeingStoredStaysEmpty) {
    // Under a budget of one byte the level's second mesh pushes its first one out.
    meshes.SetBudget(1);
    auto model = Make(FilledAndOutlined());
    model->GenerateLOD(2);
    // The level hears of it at the end of the frame, not inside its own call.
    ASSERT_EQ(meshes.GetPendingEvictionCount(), 1u);
    EXPECT_TRUE(model->IsLODReady(2));
    // Processing the notice empties the level and also gives back the second mesh, which had
    // survived, so nothing stays resident.
    meshes.ProcessEvictions();
    EXPECT_EQ(model->GetLOD(2).GetState(), ShapeModelImpl::LODState::None);
    EXPECT_TRUE(model->GetLOD(2).GetMeshes().empty());
    EXPECT_EQ(meshes.GetResidentBytes(), 0) << "the mesh made for the emptied level is given back";
}

TEST_F(ShapeModelTest, ALevelEvictedWhileItsDeferredUploadsRunStaysEmpty) {
    auto model = Make(FilledAndOutlined());
    model->RequestLOD(2, true);
    // Settle stores both meshes with their uploads still queued, so the eviction below lands
    // mid-upload.
    Settle();
    ASSERT_EQ(model->GetLOD(2).GetState(), ShapeModelImpl::LODState::Uploading);
    ASSERT_EQ(model->GetLOD(2).GetMeshes().size(), 2u);
    // Uploading the second mesh pushes the first one out, which empties the level mid-upload.
    meshes.SetBudget(1);
    meshes.ProcessUploads(1000.0);
    // The model hears of the eviction here, after every upload has run.
    meshes.ProcessEvictions();
    EXPECT_EQ(model->GetLOD(2).GetState(), ShapeModelImpl::LODState::None) << "an empty level must not count as ready";
    EXPECT_TRUE(model->GetLOD(2).GetMeshes().empty());
}

TEST_F(ShapeModelTest, ARefusedJobIsReplacedByGeneratingAtOnce) {
    // A job system whose queue does not take the job: the handle comes back empty.
    struct Refusing final : IJobSystem {
        void Start(IEngineScheduler*, const JobSystemParams&) override {}
        void Stop() override {}
        int32_t GetDefaultJobQueue(int32_t) const override { return 0; }
        int32_t CreateJobQueue(int32_t, const std::string&) override { return -1; }
        void DestroyJobQueue(int32_t) override {}
        JobHandle AddJob(int32_t, std::unique_ptr<detail::Job>) override { return JobHandle(); }
        bool IsIdle() override { return true; }
    } refusing;
    // This swaps the global job system and restores it right after the request, so TearDown and
    // the following lines use the test system again.
    JobSystem::SetInstance(&refusing);
    auto model = Make(Square());
    // AddJob returns an empty handle, so RequestLOD generates the level on this thread instead.
    model->RequestLOD(1, true);
    JobSystem::SetInstance(&jobs.Jobs());
    EXPECT_TRUE(model->IsLODReady(1)) << "a level left pending would never be made";
}

TEST_F(ShapeModelTest, DashedStrokesTakeTheirPatternsFromTheMaterials) {
    auto line = [](bool dashed) {
        auto s = Shape2D::Create();
        s->MoveTo(0, 0);
        s->LineTo(100, 0);
        StrokeStyle stroke(FillStyle(kRed), 2.0f, LineCap::Butt, LineCap::Butt, LineJoin::Miter, 3.0f);
        if (dashed) stroke.dash.dashPattern = 0;
        s->SetStrokeStyle(stroke);
        return s;
    };
    // Sums the vertex counts of level 1's uploaded meshes, so dashed and solid strokes can be
    // compared.
    auto vertices = [](const ShapeModelImpl& model) {
        int32_t count = 0;
        for (const auto& m : model.GetLOD(1).GetMeshes()) count += m.mesh->vertexAllocation->size;
        return count;
    };
    // No material exists yet for pattern 0 when this model is made.
    auto unknown = Make(line(true));
    unknown->RequestLOD(1, true);  // dashed strokes are tessellated on the main thread
    ASSERT_TRUE(unknown->IsLODReady(1));
    auto solid = Make(line(false));
    solid->GenerateLOD(1);
    EXPECT_EQ(vertices(*unknown), vertices(*solid)) << "a pattern without material is drawn solid";

    // The first dashed material gets id 0, which pattern 0 names. With 4 and 2 the pattern repeats
    // every 6 units, so about 100 / 6 ≈ 16.7 and 17 dashes start along the 100-unit line.
    ASSERT_EQ(materials.CreateDashedLineMaterial({4, 2}, false), 0);
    auto dashed = Make(line(true));
    dashed->GenerateLOD(1);
    EXPECT_GT(vertices(*dashed), 10 * vertices(*solid)) << "17 dashes along the line";
}

TEST_F(ShapeModelTest, DashedScreenSpaceStrokesMeasureTheirLengthInTheViewScale) {
    ASSERT_EQ(materials.CreateDashedLineMaterial({2, 2}, false), 0);
    auto model = Make(DashedScreenSpaceLine());
    ASSERT_TRUE(model->HasDashedScreenSpaceStroke());
    model->RequestLOD(2, true);
    ASSERT_TRUE(model->IsLODReady(2)) << "dashed strokes are tessellated on the main thread";

    const ShapeModelImpl::LODMesh* line = nullptr;
    for (const auto& m : model->GetLOD(2).GetMeshes()) {
        // The stroke mesh is found by its StrokeVertex stride. Only that mesh keeps a CPU copy,
        // which is needed to rewrite the lengths later.
        if (m.cpuMesh && m.cpuMesh->GetVertexStride() == int32_t(sizeof(StrokeVertex))) line = &m;
    }
    ASSERT_NE(line, nullptr) << "the line mesh keeps its CPU copy";
    EXPECT_EQ(model->GetFill(line->ranges[0].fillIndex).dashMaterial, materials.GetMaterial(0));
    auto lengths = [&] {
        std::vector<float> cpu, gpu;
        const auto& bytes = static_cast<const RecordingBuffer*>(line->mesh->vertexAllocation->buffer)->GetBytes();
        // Every fourth vertex is sampled. For segments of lengths 3 and 2, the sampled
        // strokeLength values are 0, 3 and 5.
        for (int32_t k = 0; k < line->cpuMesh->GetVertexCount(); k += 4) {
            cpu.push_back(line->cpuMesh->GetVertex<StrokeVertex>(k)->strokeLength);
            float g;
            // Byte 24 of a StrokeVertex holds strokeLength in the uploaded buffer, which is read
            // back through the recording backend.
            std::memcpy(&g, &bytes[line->mesh->vertexAllocation->offset + k * sizeof(StrokeVertex) + 24], 4);
            gpu.push_back(g);
        }
        EXPECT_EQ(cpu, gpu) << "the GPU copy is rewritten";
        return cpu;
    };
    EXPECT_EQ(lengths(), (std::vector<float>{0, 3, 5}));

    Affine2D stretched;
    // This scales x by 3 and y by 6, so the ratio of y scale to x scale is 6 / 3 = 2.
    stretched.linear = glm::dmat2(3, 0, 0, 6);
    model->SetStrokeScaleRatio(stretched);
    EXPECT_FLOAT_EQ(model->GetStrokeScaleRatio(), 2.0f);
    // The lengths are rewritten in both copies. The x segment stays at 3 and the y segment of 2
    // counts double, so the end lands at 3 + 4 = 7.
    model->UpdateStrokeLengthsIfNeeded();
    EXPECT_EQ(lengths(), (std::vector<float>{0, 3, 7}));
}

}  // namespace
}  // namespace talvo::render
