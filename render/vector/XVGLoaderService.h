#pragma once
// The XVG loader service over the SWF loader of vector/: one load job per file, shared by every
// model that asks for it. Each render-side listener gets a loader-side listener of its own, which
// is dropped with Cancel or once it has been told the outcome; one told while a callback runs is
// freed only after that callback has returned, so a model that reacts to its own answer cannot free
// the function that is running. It joins the renderer's frame as a hook: the renderer's shutdown
// drops every request (running loads are cancelled; waiting listeners are told only that they were
// dropped). Main thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "render/core/RendererHook.h"
#include "render/vector/XVGServices.h"
#include "vector/load/XVGLoader.h"

namespace talvo::render {

class Renderer;

class XVGLoaderService final : public IXVGLoader, public RendererHook, NonCopyable {
public:
    explicit XVGLoaderService(Renderer& renderer);
    ~XVGLoaderService() override;

    // The process-wide service over the process-wide renderer (made on first use); what loads while
    // no loader is installed.
    static XVGLoaderService& Get();

    void Load(const Path& source, const Path& bitmapFolder, XVGLoadListener& listener) override;
    void Cancel(XVGLoadListener& listener) override;
    void TouchPendingRequest(const Path& source) override { loader_.Prioritize(source); }

    // Every request dropped: running loads cancelled, waiting listeners told through onDropped.
    void Clear();
    void OnShutdown() override { Clear(); }

    xvg::XVGLoader& GetLoader() { return loader_; }
    size_t GetListenerCount() const { return listeners_.size(); }

private:
    // The loader-side listener of `listener` goes once its call has returned.
    void Retire(XVGLoadListener* listener);
    void DropRetired();

    Renderer& renderer_;
    xvg::XVGLoader loader_;
    std::unordered_map<XVGLoadListener*, std::unique_ptr<xvg::XVGLoader::Listener>> listeners_;
    // Listeners whose callback may still be running; freed outside any callback.
    std::vector<std::unique_ptr<xvg::XVGLoader::Listener>> retired_;
    int32_t callbackDepth_ = 0;
};

}  // namespace talvo::render
