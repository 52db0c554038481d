#pragma once
// Makes, tracks and destroys every render model. Live models sit in one list in creation order, so
// the renderer can release and rebuild the GPU side of all of them after a device reset and destroy
// what is left at shutdown.
//
// Owners hold a model through ModelPtr, whose deleter gives it back to the manager. A handle
// released after DestroyAll (shutdown destroys models whose owners still hold them) is ignored
// (TrackedObjects.h).
//
// The manager knows only the model base: each model kind has free makers beside it
// (CreateShapeModel in ShapeModel.h, ...), each a Create<Impl>(...) call on the manager it is given.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "foundation/base/NonCopyable.h"
#include "foundation/types/Bounds2D.h"
#include "render/gpu/TrackedObjects.h"
#include "render/models/ModelHandles.h"
#include "render/models/RenderModel.h"

namespace talvo::render {

class ModelManager;

using ModelDeleter = TrackedDeleter<ModelManager, RenderModel>;

template <class Handle>
using ModelPtr = std::unique_ptr<Handle, ModelDeleter>;

class IModelManager {
public:
    virtual ~IModelManager() = default;
    // Destroys every model in the list, also those that destructors release on the way.
    virtual void DestroyAll() = 0;
    // Destroys that model now; a model that is no longer listed is left alone.
    virtual void ReleaseModel(RenderModel* model) = 0;
};

class ModelManager final : public IModelManager, NonCopyable {
public:
    ModelManager() = default;
    // Unlinks every model still listed without destroying it.
    ~ModelManager() override;

    // Makes a model, links it at the end of the list and returns its embedded handle. A constructor
    // that throws leaves nothing behind; arguments moved into it die with it.
    template <class Impl, class... Args>
    typename Impl::HandleType* Create(Args&&... args) {
        return models_.Make<RenderModel, Impl>(std::forward<Args>(args)...);
    }

    // The owning form of a handle this manager made; empty for null or a model no longer listed.
    template <class Handle>
    ModelPtr<Handle> MakeOwned(Handle* handle) {
        return models_.Own<RenderModel>(this, handle);
    }

    void DestroyAll() override;
    void ReleaseModel(RenderModel* model) override;

    // Device reset: ReleaseAllGPUResources first, RebuildAll last; both in list order.
    void ReleaseAllGPUResources();
    void RebuildAll();

    size_t GetModelCount() const { return models_.GetCount(); }
    // Calls `visit` on every live model in list (creation) order.
    void ForEachModel(const std::function<void(RenderModelImpl&)>& visit);

    // The deleter's way in: destroys the model when it is still the one of that serial.
    void ReleaseOwned(RenderModel* model, uint32_t serial) { models_.Release(model, serial); }

private:
    ObjectTracker models_;
};

}  // namespace talvo::render
