#pragma once
// The XVG loader service over the SWF loader of vector/: one load job per file, shared by every
// model that asks for it; a model's listener waits on the SWF loader's request itself. It joins the
// renderer's frame as a hook: the renderer's shutdown drops every request (running loads are
// cancelled; waiting listeners are told only that they were dropped). Main thread only.

#include <cstddef>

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

    void Load(const Path& source, const Path& bitmapFolder, XVGLoadListener& listener) override {
        loader_.Load(source, bitmapFolder, listener);
    }
    // Unlinking takes the listener off its request.
    void Cancel(XVGLoadListener& listener) override { listener.Unlink(); }
    void TouchPendingRequest(const Path& source) override { loader_.Prioritize(source); }

    // Every request dropped: running loads cancelled, waiting listeners told through onDropped.
    void Clear() { loader_.Clear(); }
    void OnShutdown() override { Clear(); }

    xvg::XVGLoader& GetLoader() { return loader_; }
    size_t GetListenerCount() const { return loader_.GetListenerCount(); }

private:
    Renderer& renderer_;
    xvg::XVGLoader loader_;
};

}  // namespace talvo::render
