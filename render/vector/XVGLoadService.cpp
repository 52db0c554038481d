/*
 * Wraps each model listener in a loader listener kept in listeners_, forwarding onLoaded and
 * onFailed only when the model listener has them set; onDropped is never forwarded.
 */
#include "render/vector/XVGLoadService.h"

#include "render/core/Renderer.h"

namespace talvo::render {

XVGLoadService::XVGLoadService(Renderer& renderer) : renderer_(renderer) { renderer_.AddHook(this); }

XVGLoadService::~XVGLoadService() {
    listeners_.clear();
    loader_.Clear();
    renderer_.RemoveHook(this);
}

XVGLoadService& XVGLoadService::Get() {
    static XVGLoadService service(Renderer::Get());
    return service;
}

void XVGLoadService::Load(const Path& source, const Path& bitmapFolder, XVGLoadListener& listener) {
    // Loading again with the same listener replaces its earlier forwarder, which is destroyed.
    auto& forward = listeners_[&listener];
    forward = std::make_unique<xvg::XVGLoader::Listener>();
    forward->onLoaded = [&listener](const xvg::SharedFrameDef& frame, const TBounds2D<float>& bounds) {
        if (listener.onLoaded) listener.onLoaded(frame, bounds);
    };
    forward->onFailed = [&listener] {
        if (listener.onFailed) listener.onFailed();
    };
    loader_.Load(source, bitmapFolder, *forward);
}

void XVGLoadService::OnShutdown() {
    // The forwarders go before the loader is cleared.
    listeners_.clear();
    loader_.Clear();
}

}  // namespace talvo::render
