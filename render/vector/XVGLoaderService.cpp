#include "render/vector/XVGLoaderService.h"

#include <utility>

#include "render/core/Renderer.h"

namespace talvo::render {

XVGLoaderService::XVGLoaderService(Renderer& renderer) : renderer_(renderer) { renderer_.AddHook(this); }

XVGLoaderService::~XVGLoaderService() {
    Clear();
    renderer_.RemoveHook(this);
}

XVGLoaderService& XVGLoaderService::Get() {
    static XVGLoaderService service(Renderer::Get());
    return service;
}

void XVGLoaderService::Load(const Path& source, const Path& bitmapFolder, XVGLoadListener& listener) {
    DropRetired();
    std::unique_ptr<xvg::XVGLoader::Listener>& slot = listeners_[&listener];
    if (!slot) slot = std::make_unique<xvg::XVGLoader::Listener>();
    XVGLoadListener* target = &listener;
    slot->onLoaded = [this, target](const xvg::SharedFrameDef& frame, const TBounds2D<float>& bounds) {
        ++callbackDepth_;
        Retire(target);
        if (target->onLoaded) target->onLoaded(frame, bounds);
        --callbackDepth_;
    };
    slot->onFailed = [this, target] {
        ++callbackDepth_;
        Retire(target);
        if (target->onFailed) target->onFailed();
        --callbackDepth_;
    };
    // A failed or loaded file answers inside this call.
    loader_.Load(source, bitmapFolder, *slot);
}

void XVGLoaderService::Cancel(XVGLoadListener& listener) {
    const auto found = listeners_.find(&listener);
    if (found == listeners_.end()) return;
    // Destroying the loader-side listener takes it off its request.
    found->second->Unlink();
    retired_.push_back(std::move(found->second));
    listeners_.erase(found);
    DropRetired();
}

void XVGLoaderService::Clear() {
    loader_.Clear();
    // The waiting listeners learn that no answer will come: they let go of this loader.
    std::vector<XVGLoadListener*> dropped;
    dropped.reserve(listeners_.size());
    for (auto& [listener, slot] : listeners_) {
        dropped.push_back(listener);
        retired_.push_back(std::move(slot));
    }
    listeners_.clear();
    for (XVGLoadListener* listener : dropped) {
        if (listener->onDropped) listener->onDropped();
    }
    if (callbackDepth_ == 0) retired_.clear();
}

void XVGLoaderService::Retire(XVGLoadListener* listener) {
    const auto found = listeners_.find(listener);
    if (found == listeners_.end()) return;
    retired_.push_back(std::move(found->second));
    listeners_.erase(found);
}

void XVGLoaderService::DropRetired() {
    if (callbackDepth_ == 0) retired_.clear();
}

}  // namespace talvo::render
