#pragma once
// The base of every render model (something the renderer draws as a unit) and the one-pointer
// handle through which the rest of the system reaches it. Models are made and destroyed only by the
// model manager (render/core/ModelManager.h); each model embeds its public handle, and owners keep
// that handle in a ModelPtr whose deleter gives the model back to the manager.

#include <cstdint>
#include <functional>

#include "foundation/base/NonCopyable.h"
#include "foundation/types/Bounds2D.h"
#include "render/gpu/TrackedObjects.h"
#include "render/models/LoadCallbackList.h"

namespace talvo::render {


// The kind tag every model carries.
enum class ModelKind : int32_t {
    Image = 0,
    Shape = 1,
    Text = 2,
    XVG = 3,
    UI = 4,
    SWFImpostor = 5,
    ScaledImage = 6,
    LoadingProxy = 7,
};

// The model manager tracks every model through its TrackedObject base.
class RenderModelImpl : NonCopyable, public TrackedObject {
public:
    // Unlinks the model from the manager's list; never calls the load listeners.
    ~RenderModelImpl() override = default;

    ModelKind GetKind() const { return kind_; }

    // Model-space bounds, written into the caller's record.
    virtual void GetBounds(TBounds2D<float>& bounds) const = 0;
    // Content still being produced / ready to draw / never drawable.
    virtual bool IsLoading() const = 0;
    virtual bool IsLoaded() const = 0;
    virtual bool HasFailed() const = 0;
    // Drops GPU-side data (device reset); what must exist before the next frame comes back in
    // Rebuild, the rest on demand.
    virtual void ReleaseGPUResources() = 0;
    virtual void Rebuild() = 0;

    // A loaded model calls the callback at once with true, a failed one with false, and both return
    // 0; otherwise the callback waits for the end of loading and its listener id is returned.
    int32_t OnLoaded(std::function<void(bool)> callback);
    void RemoveLoadListener(int32_t id);
    size_t GetLoadListenerCount() const { return loadListeners_.GetCount(); }

protected:
    explicit RenderModelImpl(ModelKind kind) : kind_(kind) {}

    // Concrete models call this when their content has finished loading or has failed.
    void NotifyLoaded(bool success) { loadListeners_.NotifyAndClear(success); }

private:
    ModelKind kind_;
    LoadCallbackList loadListeners_;
};

// The untyped handle: one pointer to the model's RenderModelImpl part.
class RenderModel : NonCopyable {
public:
    RenderModel() = default;

    void SetImpl(RenderModelImpl* impl) { impl_ = impl; }
    RenderModelImpl* GetModelImpl() const { return impl_; }

    ModelKind GetKind() const { return impl_->GetKind(); }
    const TBounds2D<float>& GetBounds(TBounds2D<float>& bounds) const {
        impl_->GetBounds(bounds);
        return bounds;
    }
    bool IsLoading() const { return impl_->IsLoading(); }
    bool IsLoaded() const { return impl_->IsLoaded(); }
    bool HasFailed() const { return impl_->HasFailed(); }
    int32_t OnLoaded(std::function<void(bool)> callback) { return impl_->OnLoaded(std::move(callback)); }

protected:
    RenderModelImpl* impl_ = nullptr;
};

// A model with its public handle of type Handle embedded behind the base; concrete models derive
// from this. A model whose RenderModelImpl part is not at its start (the text model) still works:
// the handle holds the address of that part, and the typed accessors step back to the whole.
template <class Handle>
class RenderModelBase : public RenderModelImpl {
public:
    using HandleType = Handle;

    Handle* GetHandle() { return &handle_; }

protected:
    explicit RenderModelBase(ModelKind kind) : RenderModelImpl(kind) { handle_.SetImpl(this); }

private:
    Handle handle_;
};

}  // namespace talvo::render
