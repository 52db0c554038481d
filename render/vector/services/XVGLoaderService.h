#pragma once
// The XVG loader service over the SWF loader of vector/: one load job per file, shared by every
// model that asks for it. Each render-side listener gets a loader-side listener of its own, which
// is dropped with Cancel or once it has been told the outcome. Main thread only.

#include <memory>
#include <unordered_map>
#include <vector>

#include "render/vector/XVGServices.h"
#include "vector/load/XVGLoader.h"

namespace talvo::render {

class XVGLoaderService final : public IXVGLoader {
public:
    XVGLoaderService() = default;
    ~XVGLoaderService() override;
    XVGLoaderService(const XVGLoaderService&) = delete;
    XVGLoaderService& operator=(const XVGLoaderService&) = delete;

    void Load(const Path& source, const Path& bitmapFolder, XVGLoadListener& listener) override;
    void Cancel(XVGLoadListener& listener) override;
    void TouchPendingRequest(const Path& source) override { loader_.Prioritize(source); }

    // Every request dropped: running loads cancelled, waiting listeners never called.
    void Clear();

    xvg::XVGLoader& GetLoader() { return loader_; }
    size_t GetListenerCount() const { return listeners_.size(); }

private:
    // The loader-side listener of `listener` goes once its call has returned.
    void Retire(XVGLoadListener* listener);
    void DropRetired();

    xvg::XVGLoader loader_;
    std::unordered_map<XVGLoadListener*, std::unique_ptr<xvg::XVGLoader::Listener>> listeners_;
    // Listeners whose callback may still be running; freed outside any callback.
    std::vector<std::unique_ptr<xvg::XVGLoader::Listener>> retired_;
    int32_t callbackDepth_ = 0;
};

}  // namespace talvo::render
