#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock/ManualClock.h"
#include "render/recording/RecordingBackend.h"
#include "render/gpu/MeshManager.h"

namespace talvo::render {
namespace {

constexpr int32_t kMB = 1024 * 1024;

// Position-only vertices, no indices: `bytes` must be a multiple of 8.
MeshData MeshOfBytes(int32_t bytes) { return MeshData(VertexType::Position2, bytes / 8, 0, false); }

struct JournalUser : IMeshUser {
    JournalUser(std::vector<std::string>& journal, std::string name) : journal(journal), name(std::move(name)) {}
    void OnMeshEvicted(GpuMesh*) override { journal.push_back("evicted " + name); }
    void OnMeshUploaded(GpuMesh*) override { journal.push_back("uploaded " + name); }
    std::vector<std::string>& journal;
    std::string name;
};

class MeshManagerTest : public ::testing::Test {
protected:
    JournalUser& User(const std::string& name) {
        users.push_back(std::make_unique<JournalUser>(journal, name));
        return *users.back();
    }
    int32_t LiveBlocks() {
        return buffers.GetPool(BufferKind::Vertex, 0)->GetLiveAllocationCount() + buffers.GetPool(BufferKind::Index, 0)->GetLiveAllocationCount();
    }

    RecordingBackend backend;
    BufferManager buffers{&backend};
    ManualClock clock;
    MeshManager meshes{buffers, clock};
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<JournalUser>> users;
};

TEST_F(MeshManagerTest, UploadsCopyBothPartsAndCountResidentBytes) {
    MeshData data(VertexType::Position2, 3, 6, true);
    data.GetVertex<PositionVertex>(2)->x = 1.5f;
    *data.GetIndices32(5) = 2;
    GpuMesh* mesh = meshes.CreateMesh(data, nullptr, 1);
    ASSERT_NE(mesh->vertexAllocation, nullptr);
    ASSERT_NE(mesh->indexAllocation, nullptr);
    EXPECT_EQ(mesh->vertexAllocation->pool, buffers.GetPool(BufferKind::Vertex, 1));
    EXPECT_EQ(mesh->indexAllocation->pool, buffers.GetPool(BufferKind::Index, 1));
    EXPECT_EQ(meshes.GetResidentBytes(), 24 + 24);
    const auto& indexBytes = static_cast<const RecordingBuffer*>(mesh->indexAllocation->buffer)->GetBytes();
    EXPECT_EQ(indexBytes[mesh->indexAllocation->offset + 20], 2);

    const float length = 7.0f;
    meshes.UpdateVertices(mesh, 2 * 8 + 4, 4, &length);
    const auto& vertexBytes = static_cast<const RecordingBuffer*>(mesh->vertexAllocation->buffer)->GetBytes();
    float written = 0;
    std::memcpy(&written, vertexBytes.data() + mesh->vertexAllocation->offset + 20, 4);
    EXPECT_EQ(written, 7.0f);
    EXPECT_EQ(meshes.GetResidentBytes(), 48);
}

TEST_F(MeshManagerTest, OverBudgetTheLeastRecentlyTouchedMeshIsEvicted) {
    meshes.SetBudget(10 * kMB);
    const MeshData data = MeshOfBytes(4 * kMB);
    GpuMesh* a = meshes.CreateMesh(data, &User("A"), 0);
    meshes.CreateMesh(data, &User("B"), 0);
    EXPECT_EQ(meshes.Touch(a), a);
    meshes.CreateMesh(data, &User("C"), 0);
    // The budget holds at once; the owner hears of it only at the end of the frame.
    EXPECT_EQ(meshes.GetResidentBytes(), 8 * kMB);
    EXPECT_EQ(meshes.GetRetiredCount(), 1u);
    EXPECT_TRUE(journal.empty());
    meshes.ProcessEvictions();
    EXPECT_EQ(journal, std::vector<std::string>{"evicted B"});
    meshes.ProcessEvictions();
    EXPECT_EQ(journal, std::vector<std::string>{"evicted B"}) << "told once";
}

TEST_F(MeshManagerTest, AnEvictedMeshStaysAllocatedUntilItsOwnerIsToldOrLetsGo) {
    meshes.SetBudget(kMB);
    const MeshData data = MeshOfBytes(kMB);
    buffers.BeginFrame(1);
    GpuMesh* a = meshes.CreateMesh(data, &User("A"), 0);
    GpuMesh* b = meshes.CreateMesh(data, &User("B"), 0);  // evicts A
    meshes.CreateMesh(data, &User("C"), 0);               // evicts B
    ASSERT_EQ(meshes.GetPendingEvictionCount(), 2u);

    // Its frame completed, but A's owner still holds it: it is not freed yet. B's owner gives it
    // up before being told, which withdraws the notice and lets it be freed.
    meshes.Release(b);
    EXPECT_EQ(meshes.GetResidentBytes(), kMB) << "releasing an evicted mesh again counts nothing";
    meshes.FreeRetired(1);
    EXPECT_EQ(LiveBlocks(), 2);
    EXPECT_NE(a->vertexAllocation, nullptr);

    meshes.ProcessEvictions();
    EXPECT_EQ(journal, std::vector<std::string>{"evicted A"});
    meshes.FreeRetired(1);
    EXPECT_EQ(LiveBlocks(), 1);
    EXPECT_EQ(meshes.GetRetiredCount(), 0u);
}

TEST_F(MeshManagerTest, AnEvictedPendingMeshLosesItsUploadAndOutlivesTheNotice) {
    meshes.SetBudget(kMB);
    const MeshData data = MeshOfBytes(kMB);
    buffers.BeginFrame(1);
    GpuMesh* waiting = meshes.CreateMeshDeferred(data, &User("waiting"));
    meshes.CreateMesh(data, &User("A"), 0);
    meshes.CreateMesh(data, &User("B"), 0);  // the least recent: the waiting one, then A
    EXPECT_EQ(meshes.GetPendingCount(), 0u);
    EXPECT_EQ(waiting->retireFrame, 1);
    meshes.ProcessUploads(2.0);
    meshes.ProcessEvictions();
    EXPECT_EQ(journal, (std::vector<std::string>{"evicted waiting", "evicted A"}));
    meshes.FreeRetired(1);
    EXPECT_EQ(meshes.GetRetiredCount(), 0u);
}

TEST_F(MeshManagerTest, AMeshLargerThanTheBudgetIsNotEvictedByItsOwnUpload) {
    meshes.SetBudget(1 * kMB);
    const MeshData small = MeshOfBytes(kMB / 2);
    const MeshData large = MeshOfBytes(2 * kMB);
    meshes.CreateMesh(small, &User("small"), 0);
    GpuMesh* big = meshes.CreateMesh(large, &User("big"), 0);
    meshes.ProcessEvictions();
    EXPECT_EQ(journal, std::vector<std::string>{"evicted small"});
    EXPECT_EQ(big->retireFrame, -1);
    ASSERT_NE(big->vertexAllocation, nullptr);
    EXPECT_EQ(meshes.GetResidentBytes(), 2 * kMB);

    // Deferred uploads keep the same rule; the next upload may evict it like any other.
    GpuMesh* later = meshes.CreateMeshDeferred(large, &User("later"));
    meshes.ProcessUploads(2.0);
    meshes.ProcessEvictions();
    EXPECT_EQ(journal, (std::vector<std::string>{"evicted small", "uploaded later", "evicted big"}));
    EXPECT_EQ(later->retireFrame, -1);
    EXPECT_EQ(meshes.GetResidentBytes(), 2 * kMB);
}

TEST_F(MeshManagerTest, PermanentMeshesAreNeverEvicted) {
    meshes.SetBudget(1 * kMB);
    const MeshData data = MeshOfBytes(kMB);
    GpuMesh* quad = meshes.CreatePermanentMesh(data, 0);
    meshes.Touch(quad);  // drawing it must not make it evictable
    meshes.CreateMesh(data, &User("A"), 0);
    meshes.CreateMesh(data, &User("B"), 0);
    meshes.ProcessEvictions();
    EXPECT_EQ(journal, std::vector<std::string>{"evicted A"});
    EXPECT_EQ(quad->retireFrame, -1);
}

TEST_F(MeshManagerTest, DeferredUploadsStopAfterFourMegabytesOnceOneIsDone) {
    const MeshData three = MeshOfBytes(3 * kMB);
    const MeshData ten = MeshOfBytes(10 * kMB);
    GpuMesh* first = meshes.CreateMeshDeferred(three, &User("1"));
    meshes.CreateMeshDeferred(three, &User("2"));
    meshes.CreateMeshDeferred(ten, &User("3"));
    EXPECT_EQ(first->pending, 1);
    EXPECT_EQ(first->vertexAllocation, nullptr);

    meshes.ProcessUploads(2.0);
    EXPECT_EQ(journal, std::vector<std::string>{"uploaded 1"});
    EXPECT_EQ(first->pending, 0);
    meshes.ProcessUploads(2.0);
    meshes.ProcessUploads(2.0);  // the large one alone goes through
    EXPECT_EQ(journal, (std::vector<std::string>{"uploaded 1", "uploaded 2", "uploaded 3"}));
    EXPECT_EQ(meshes.GetResidentBytes(), 16 * kMB);
}

// Uploads left for the next frame find their storage made at the end of this one, so that none of
// them waits there while the driver makes it.
TEST_F(MeshManagerTest, UploadsLeftQueuedHaveTheirStorageMadeAhead) {
    const MeshData first = MeshOfBytes(1024);
    GpuMesh* resident = meshes.CreateMesh(first, nullptr, 0);
    ASSERT_NE(resident->vertexAllocation, nullptr);
    const BufferObject* page = resident->vertexAllocation->buffer;
    EXPECT_EQ(page->GetSize(), BufferPool::kFirstStorageBytes);

    const MeshData queued = MeshOfBytes(100 * 1024);
    meshes.CreateMeshDeferred(queued, &User("1"));
    meshes.CreateMeshDeferred(queued, &User("2"));
    meshes.ProcessUploads(0.0);  // no time left in this frame
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(page->GetSize(), 4 * BufferPool::kFirstStorageBytes);

    meshes.ProcessUploads(2.0);
    EXPECT_EQ(journal, (std::vector<std::string>{"uploaded 1", "uploaded 2"}));
    EXPECT_EQ(page->GetSize(), 4 * BufferPool::kFirstStorageBytes);
}

// Uploads queued during the frame, with no storage made ahead, get storage to measure (in steps of
// the first storage) rather than doubled as each reaches past it: a page at rest holds little more
// than its meshes.
TEST_F(MeshManagerTest, UploadsQueuedDuringTheFrameGetStorageToMeasure) {
    const MeshData first = MeshOfBytes(1024);
    GpuMesh* resident = meshes.CreateMesh(first, nullptr, 0);
    ASSERT_NE(resident->vertexAllocation, nullptr);
    const BufferObject* page = resident->vertexAllocation->buffer;
    const MeshData queued = MeshOfBytes(300 * 1024);
    for (const char* name : {"1", "2", "3", "4"}) meshes.CreateMeshDeferred(queued, &User(name));
    meshes.ProcessUploads(2.0);
    EXPECT_EQ(journal.size(), 4u);
    const int32_t used = 1024 + 4 * 300 * 1024;
    const int32_t step = BufferPool::kFirstStorageBytes;
    EXPECT_EQ(page->GetSize(), (used + step - 1) / step * step);
}

TEST_F(MeshManagerTest, DeferredUploadsStopWhenTheTimeBudgetIsSpent) {
    const MeshData data = MeshOfBytes(8);
    meshes.CreateMeshDeferred(data, &User("1"));
    meshes.ProcessUploads(0.0);
    EXPECT_EQ(meshes.GetPendingCount(), 1u);
    EXPECT_TRUE(journal.empty());
}

// The first upload of a frame may wait for the device to finish drawing that frame (a software
// rasterizer with heavy art: most of a second). Counted against the budget, that wait left one
// upload a frame, and art of hundreds of meshes took hundreds of such frames to complete.
TEST_F(MeshManagerTest, AWaitInTheFirstUploadDoesNotSpendTheTimeBudget) {
    struct WaitingUser : IMeshUser {
        explicit WaitingUser(ManualClock& clock) : clock(clock) {}
        void OnMeshEvicted(GpuMesh*) override {}
        void OnMeshUploaded(GpuMesh*) override {
            if (uploads++ == 0) clock.Advance(800.0);
        }
        ManualClock& clock;
        int32_t uploads = 0;
    } user(clock);
    const MeshData data = MeshOfBytes(1024);
    for (int32_t i = 0; i < 10; ++i) meshes.CreateMeshDeferred(data, &user);
    meshes.ProcessUploads(2.0);
    EXPECT_EQ(user.uploads, 10);
    EXPECT_EQ(meshes.GetPendingCount(), 0u);
}

TEST_F(MeshManagerTest, ReleasingAPendingMeshDropsItsUpload) {
    const MeshData data = MeshOfBytes(64);
    GpuMesh* pending = meshes.CreateMeshDeferred(data, &User("1"));
    meshes.CreateMeshDeferred(data, &User("2"));
    meshes.Release(pending);
    EXPECT_EQ(meshes.GetPendingCount(), 1u);
    meshes.ProcessUploads(2.0);
    EXPECT_EQ(journal, std::vector<std::string>{"uploaded 2"});
    EXPECT_EQ(meshes.GetRetiredCount(), 0u);
}

TEST_F(MeshManagerTest, ReleasedMemoryIsFreedOnceItsFrameCompleted) {
    buffers.BeginFrame(7);
    GpuMesh* mesh = meshes.CreateMesh(MeshOfBytes(64), &User("1"), 0);
    meshes.Release(mesh);
    EXPECT_EQ(mesh->retireFrame, 7);
    EXPECT_EQ(meshes.GetResidentBytes(), 0);
    EXPECT_TRUE(journal.empty());  // the owner gave it up itself

    meshes.FreeRetired(6);
    EXPECT_EQ(LiveBlocks(), 1);
    meshes.FreeRetired(7);
    EXPECT_EQ(LiveBlocks(), 0);
    EXPECT_EQ(buffers.GetPool(BufferKind::Vertex, 0)->GetPageCount(), 0);
}

TEST_F(MeshManagerTest, ReleaseAllFreesEverythingWithoutWaitingForTheGPU) {
    buffers.BeginFrame(3);
    const MeshData data = MeshOfBytes(64);
    meshes.CreatePermanentMesh(data, 0);
    meshes.CreateMesh(data, &User("1"), 0);
    meshes.Release(meshes.CreateMesh(data, &User("2"), 0));
    meshes.CreateMeshDeferred(data, &User("3"));

    meshes.ReleaseAll();
    EXPECT_EQ(meshes.GetResidentBytes(), 0);
    EXPECT_EQ(meshes.GetRetiredCount(), 0u);
    EXPECT_EQ(meshes.GetPendingCount(), 0u);
    EXPECT_EQ(LiveBlocks(), 0);
    EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace talvo::render
