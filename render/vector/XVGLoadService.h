#pragma once
// The process's XVG loader behind the interface the models use: SWF files load as jobs, one load
// per file shared by its listeners. It joins the renderer's frame as a hook: the renderer's
// shutdown drops every request (running loads are cancelled, listeners are told nothing).

#include <memory>
#include <unordered_map>

#include "foundation/base/NonCopyable.h"
#include "render/core/RendererHook.h"
#include "render/vector/XVGServices.h"
#include "vector/load/XVGLoader.h"

namespace talvo::render {

class Renderer;

class XVGLoadService final : public IXVGLoader, public RendererHook, NonCopyable {
public:
    explicit XVGLoadService(Renderer& renderer);
    ~XVGLoadService() override;

    // The process-wide service over the process-wide renderer (made on first use).
    static XVGLoadService& Get();

    void Load(const Path& source, const Path& bitmapFolder, XVGLoadListener& listener) override;
    void Cancel(XVGLoadListener& listener) override { listeners_.erase(&listener); }
    void TouchPendingRequest(const Path& source) override { loader_.Prioritize(source); }

    void OnShutdown() override;

private:
    Renderer& renderer_;
    xvg::XVGLoader loader_;
    // The loader's own listener of each model listener; unlinked from its request when erased.
    std::unordered_map<XVGLoadListener*, std::unique_ptr<xvg::XVGLoader::Listener>> listeners_;
};

}  // namespace talvo::render
