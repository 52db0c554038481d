#pragma once
// Turns CPU meshes into GPU meshes held in the buffer manager's pools. Shape and text meshes are kept
// within a byte budget by evicting the least recently drawn one; uploads may be deferred to the end
// of the frame under a time budget; a released mesh's memory is freed only once the GPU has
// completed the last frame that could have drawn it.
//
// Evictions are decided during an upload but their owners are told only at a safe point,
// ProcessEvictions at the end of the frame, never from inside the call (often the owner's own) that
// caused them. An evicted mesh stops counting against the budget when the eviction is decided, so
// the budget holds at once; until its owner is told it stays valid to draw, since its memory is
// freed only after its frame completed, and the owner may still release it, which withdraws the
// notice.
//
// For the renderer: construct it with the buffer manager (whose BeginFrame frame number is the
// current frame used to stamp releases), SetBudget at initialisation and when the budget changes;
// at the end of every frame ProcessUploads(2.0), ProcessEvictions(), then
// FreeRetired(back end's GetCompletedFrame()); ReleaseAll before the buffer manager's ReleaseAll on
// device reset and shutdown.

#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "foundation/base/IntrusiveList.h"
#include "foundation/base/NonCopyable.h"
#include "foundation/clock/Clock.h"
#include "render/gpu/BufferManager.h"
#include "geometry/MeshData.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render {

struct GpuMesh;

// The owner of a managed mesh.
class IMeshUser {
public:
    virtual ~IMeshUser() = default;
    // The manager released the mesh on its own (budget eviction): drop the pointer and upload anew
    // before drawing again. Called from ProcessEvictions only; the mesh is already released.
    virtual void OnMeshEvicted(GpuMesh* mesh) = 0;
    // A deferred upload has completed; the mesh can be drawn.
    virtual void OnMeshUploaded(GpuMesh* mesh) = 0;
};

struct GpuMesh : IntrusiveListNode {
    // Null while the upload is pending, and for a part of the mesh that has no bytes.
    BufferAllocation* vertexAllocation = nullptr;
    BufferAllocation* indexAllocation = nullptr;
    IMeshUser* owner = nullptr;
    uint8_t pending = 0;
    int32_t retireFrame = -1;  // the frame of its release; -1 while not released
    bool permanent = false;
    // Evicted, and its owner not yet told.
    bool evictionPending = false;
};

class MeshManager : NonCopyable {
public:
    static constexpr int32_t kUploadBytesPerCall = 4 * 1024 * 1024;

    explicit MeshManager(BufferManager& buffers, const IClock& clock = SystemClock());
    // Releases every mesh, frees them at once and empties the upload queue.
    ~MeshManager();

    // Never evicted (the renderer's built-in meshes).
    GpuMesh* CreatePermanentMesh(const MeshData& data, int32_t poolClass);
    // A managed mesh uploaded at once. `copy`: its buffers keep a CPU copy of it (CpuCopy).
    GpuMesh* CreateMesh(const MeshData& data, IMeshUser* owner, int32_t poolClass, CpuCopy copy = CpuCopy::None);
    // A managed mesh (class 0) uploaded by a later ProcessUploads; `data` must live until then.
    GpuMesh* CreateMeshDeferred(const MeshData& data, IMeshUser* owner, CpuCopy copy = CpuCopy::None);
    // Rewrites bytes of the mesh's vertex allocation in place.
    void UpdateVertices(GpuMesh* mesh, int32_t offset, int32_t size, const void* data);
    // Marks the mesh most recently used; draw code calls it on every mesh it binds.
    GpuMesh* Touch(GpuMesh* mesh);
    // The owner gives the mesh up; it is not told, not even of an eviction still to be reported.
    void Release(GpuMesh* mesh);

    void ProcessUploads(double budgetMs);
    // Tells the owners of the meshes evicted since the last call, oldest eviction first.
    void ProcessEvictions();
    void FreeRetired(int32_t completedFrame);
    void SetBudget(int32_t bytes) { budget_ = bytes; }
    void ReleaseAll();

    int32_t GetBudget() const { return budget_; }
    int32_t GetResidentBytes() const { return residentBytes_; }
    size_t GetPendingCount() const { return queue_.size(); }
    size_t GetRetiredCount() const;
    size_t GetPendingEvictionCount() const { return evictions_.size(); }

private:
    struct PendingUpload {
        const MeshData* data;
        uint8_t poolClass;
        CpuCopy copy;
        GpuMesh* mesh;
    };

    GpuMesh* NewMesh(IMeshUser* owner, IntrusiveListNode& list);
    void Upload(GpuMesh* mesh, const MeshData& data, int32_t poolClass, CpuCopy copy);
    void Retire(GpuMesh* mesh);
    void Evict(GpuMesh* mesh);
    void DropPendingUpload(GpuMesh* mesh);
    void WithdrawEviction(GpuMesh* mesh);
    void FreeMesh(GpuMesh* mesh);
    void ReleaseList(IntrusiveListNode& list);
    void FreeAllRetired();
    // Makes the pools' room for what the next ProcessUploads will upload.
    void ReserveForNextUploads();

    BufferManager& buffers_;
    const IClock& clock_;
    IntrusiveListNode permanent_;
    IntrusiveListNode managed_;  // most recently used first
    IntrusiveListNode retired_;  // oldest release first
    // No budget until the renderer sets one.
    int32_t budget_ = std::numeric_limits<int32_t>::max();
    int32_t residentBytes_ = 0;
    std::deque<PendingUpload> queue_;
    // Evicted meshes whose owners are still to be told; each is retired, so it stays allocated.
    std::vector<GpuMesh*> evictions_;
};

}  // namespace talvo::render
