/*
 * Answers load-listener requests for every model: finished models answer at once with id 0, and
 * the others queue the callback until NotifyLoaded.
 */
#include "render/models/RenderModel.h"

namespace talvo::render {

int32_t RenderModelImpl::OnLoaded(std::function<void(bool)> callback) {
    if (IsLoaded()) {
        if (callback) callback(true);
        return 0;
    }
    if (HasFailed()) {
        if (callback) callback(false);
        return 0;
    }
    return loadListeners_.Add(std::move(callback));
}

void RenderModelImpl::RemoveLoadListener(int32_t id) { loadListeners_.Remove(id); }

}  // namespace talvo::render
