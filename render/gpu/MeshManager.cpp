#include "render/gpu/MeshManager.h"

#include <algorithm>
#include <array>

namespace talvo::render {
namespace {

GpuMesh* MeshOf(IntrusiveListNode* node) { return static_cast<GpuMesh*>(node); }

int32_t AllocationSize(const BufferAllocation* allocation) { return allocation == nullptr ? 0 : allocation->size; }

int32_t MeshBytes(const GpuMesh* mesh) {
    return AllocationSize(mesh->vertexAllocation) + AllocationSize(mesh->indexAllocation);
}

void MoveToFront(IntrusiveListNode& list, GpuMesh* mesh) {
    if (list.next != mesh) mesh->MoveBefore(list.next);
}

}  // namespace

MeshManager::MeshManager(BufferManager& buffers, const IClock& clock) : buffers_(buffers), clock_(clock) {}

MeshManager::~MeshManager() {
    ReleaseAll();
    queue_.clear();
}

GpuMesh* MeshManager::NewMesh(IMeshUser* owner, IntrusiveListNode& list) {
    auto* mesh = new GpuMesh;
    mesh->owner = owner;
    MoveToFront(list, mesh);
    return mesh;
}

GpuMesh* MeshManager::CreatePermanentMesh(const MeshData& data, int32_t poolClass) {
    GpuMesh* mesh = NewMesh(nullptr, permanent_);
    mesh->permanent = true;
    Upload(mesh, data, poolClass, CpuCopy::None);
    return mesh;
}

GpuMesh* MeshManager::CreateMesh(const MeshData& data, IMeshUser* owner, int32_t poolClass, CpuCopy copy) {
    GpuMesh* mesh = NewMesh(owner, managed_);
    Upload(mesh, data, poolClass, copy);
    return mesh;
}

GpuMesh* MeshManager::CreateMeshDeferred(const MeshData& data, IMeshUser* owner, CpuCopy copy) {
    GpuMesh* mesh = NewMesh(owner, managed_);
    mesh->pending = 1;
    queue_.push_back(PendingUpload{&data, 0, copy, mesh});
    return mesh;
}

void MeshManager::Upload(GpuMesh* mesh, const MeshData& data, int32_t poolClass, CpuCopy copy) {
    const auto& vertices = data.GetVertexBytes();
    const auto& indices = data.GetIndexBytes();
    const auto vertexBytes = static_cast<int32_t>(vertices.size());
    const auto indexBytes = static_cast<int32_t>(indices.size());
    if (vertexBytes > 0) {
        mesh->vertexAllocation = buffers_.PoolAlloc(BufferKind::Vertex, poolClass, vertices.data(), vertexBytes, copy);
    }
    if (indexBytes > 0) {
        mesh->indexAllocation = buffers_.PoolAlloc(BufferKind::Index, poolClass, indices.data(), indexBytes, copy);
    }
    residentBytes_ += MeshBytes(mesh);
    mesh->pending = 0;

    // The mesh just uploaded is never evicted by its own upload: one larger than the whole budget
    // stays resident over budget instead of being handed out already freed.
    while (residentBytes_ > budget_ && managed_.IsLinked() && MeshOf(managed_.prev) != mesh) {
        Evict(MeshOf(managed_.prev));
    }
}

void MeshManager::UpdateVertices(GpuMesh* mesh, int32_t offset, int32_t size, const void* data) {
    if (mesh == nullptr || mesh->vertexAllocation == nullptr) return;
    BufferAllocation& allocation = *mesh->vertexAllocation;
    allocation.buffer->Update(allocation.offset + offset, size, data);
}

GpuMesh* MeshManager::Touch(GpuMesh* mesh) {
    if (mesh != nullptr && mesh->retireFrame < 0 && !mesh->permanent) {
        MoveToFront(managed_, mesh);
    }
    return mesh;
}

void MeshManager::Release(GpuMesh* mesh) {
    if (mesh == nullptr) return;
    if (mesh->retireFrame >= 0) {
        // Already evicted: the owner let go before it was told.
        WithdrawEviction(mesh);
        return;
    }
    if (mesh->pending != 0) {
        DropPendingUpload(mesh);
        delete mesh;
        return;
    }
    Retire(mesh);
}

void MeshManager::Retire(GpuMesh* mesh) {
    residentBytes_ -= MeshBytes(mesh);
    mesh->retireFrame = buffers_.GetFrameNumber();
    mesh->MoveBefore(&retired_);
}

void MeshManager::Evict(GpuMesh* mesh) {
    // A mesh still waiting for its upload is retired too, with no memory, so that it outlives the
    // notice to its owner.
    if (mesh->pending != 0) DropPendingUpload(mesh);
    Retire(mesh);
    if (mesh->owner != nullptr) {
        mesh->evictionPending = true;
        evictions_.push_back(mesh);
    }
}

void MeshManager::DropPendingUpload(GpuMesh* mesh) {
    auto it = std::find_if(queue_.begin(), queue_.end(), [mesh](const PendingUpload& u) { return u.mesh == mesh; });
    if (it != queue_.end()) queue_.erase(it);
    mesh->pending = 0;
}

void MeshManager::WithdrawEviction(GpuMesh* mesh) {
    if (!mesh->evictionPending) return;
    mesh->evictionPending = false;
    evictions_.erase(std::find(evictions_.begin(), evictions_.end(), mesh));
}

void MeshManager::ProcessEvictions() {
    // An owner told of one eviction may release meshes whose notices are still in the batch; those
    // are withdrawn and skipped.
    while (!evictions_.empty()) {
        std::vector<GpuMesh*> batch;
        batch.swap(evictions_);
        for (GpuMesh* mesh : batch) {
            if (!mesh->evictionPending) continue;
            mesh->evictionPending = false;
            mesh->owner->OnMeshEvicted(mesh);
        }
    }
}

void MeshManager::ProcessUploads(double budgetMs) {
    double start = clock_.NowMs();
    // Uploads queued since the last call found no storage made for them: it is made at once, to
    // measure, where each upload reaching past the storage would double it.
    ReserveForNextUploads();
    int64_t bytes = 0;
    int32_t uploads = 0;
    while (!queue_.empty()) {
        // The first upload may wait for the device to finish the frame drawing from the storage it
        // writes (on a software rasterizer that is the whole frame, hundreds of milliseconds with
        // heavy art). The wait is the frame's, not the uploads': the budget counts from its end,
        // or one upload a frame would be all a slow frame gets, and its art would never complete.
        if (uploads == 1) start = clock_.NowMs();
        if (!(clock_.NowMs() - start < budgetMs)) break;
        const PendingUpload next = queue_.front();
        bytes += next.data->GetByteSize();
        if (uploads > 0 && bytes > kUploadBytesPerCall) break;
        queue_.pop_front();
        MoveToFront(managed_, next.mesh);
        // Evictions this upload decides are only queued: nothing but the report below calls out.
        Upload(next.mesh, *next.data, next.poolClass, next.copy);
        ++uploads;
        if (next.mesh->owner != nullptr) next.mesh->owner->OnMeshUploaded(next.mesh);
    }
    ReserveForNextUploads();
}

void MeshManager::ReserveForNextUploads() {
    // The storage the next call's uploads need is made now: the driver makes it (and copies what
    // the page holds) behind this frame's work, where an upload that found no room would wait for
    // it, and that wait would spend the call's time budget on one upload.
    std::array<int32_t, 2> vertexBytes{}, indexBytes{};  // per pool class
    int64_t bytes = 0;
    for (const PendingUpload& upload : queue_) {
        bytes += upload.data->GetByteSize();
        if (&upload != &queue_.front() && bytes > kUploadBytesPerCall) break;
        const size_t slot = upload.poolClass != 0 ? 1 : 0;
        // A part larger than a page gets a buffer of its own.
        const auto vertices = static_cast<int64_t>(upload.data->GetVertexBytes().size());
        const auto indices = static_cast<int64_t>(upload.data->GetIndexBytes().size());
        if (vertices <= BufferPool::kPageSize) vertexBytes[slot] += static_cast<int32_t>(vertices);
        if (indices <= BufferPool::kPageSize) indexBytes[slot] += static_cast<int32_t>(indices);
    }
    for (int32_t poolClass = 0; poolClass < 2; ++poolClass) {
        buffers_.PoolReserve(BufferKind::Vertex, poolClass, vertexBytes[poolClass]);
        buffers_.PoolReserve(BufferKind::Index, poolClass, indexBytes[poolClass]);
    }
}

void MeshManager::FreeRetired(int32_t completedFrame) {
    for (IntrusiveListNode* node = retired_.next; node != &retired_;) {
        GpuMesh* mesh = MeshOf(node);
        if (mesh->retireFrame > completedFrame) break;
        node = node->next;
        // Its owner still holds it until told of the eviction.
        if (!mesh->evictionPending) FreeMesh(mesh);
    }
}

void MeshManager::FreeMesh(GpuMesh* mesh) {
    BufferManager::PoolFree(mesh->vertexAllocation);
    BufferManager::PoolFree(mesh->indexAllocation);
    delete mesh;
}

void MeshManager::ReleaseList(IntrusiveListNode& list) {
    while (list.IsLinked()) {
        Release(MeshOf(list.next));
    }
}

void MeshManager::FreeAllRetired() {
    while (retired_.IsLinked()) {
        FreeMesh(MeshOf(retired_.next));
    }
}

void MeshManager::ReleaseAll() {
    // Owners still holding evicted meshes let go of them before the memory goes.
    ProcessEvictions();
    ReleaseList(managed_);
    FreeAllRetired();
    ReleaseList(permanent_);
    FreeAllRetired();
}

size_t MeshManager::GetRetiredCount() const {
    size_t count = 0;
    for (const IntrusiveListNode* node = retired_.next; node != &retired_; node = node->next) ++count;
    return count;
}

}  // namespace talvo::render
