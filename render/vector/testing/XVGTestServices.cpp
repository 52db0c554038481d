/*
 * Loads each SWF at once on the calling thread the first time its path is asked for, caches the
 * merged frame and its bounds, or the failure, by path string, and answers the listener before
 * Load returns. ScopedXVGServices installs such a loader while it lives.
 */
#include "render/vector/testing/XVGTestServices.h"

#include "vector/load/SwfLoader.h"
#include "vector/merge/XVGMerger.h"
#include "vector/model/FrameBounds.h"

namespace talvo::render::test {

void ImmediateXVGLoader::Load(const Path& source, const Path& bitmapFolder, XVGLoadListener& listener) {
    auto it = files_.find(source.GetString());
    if (it == files_.end()) {
        // Counts real reads only, so a test can check that a second Load of the same path came
        // from the cache.
        ++loads_;
        xvg::SwfLoadParams params;
        params.imageFolder = bitmapFolder;
        xvg::SwfLoadResult result = xvg::LoadSwf(params, source);
        Entry entry;
        if (result.status == xvg::SwfLoadStatus::Ok) {
            xvg::XVGMerger(result.frameDef, xvg::kMergedShapeMaxPoints).Merge();
            entry.bounds = xvg::ComputeFrameBounds(result.frameDef, nullptr, &result.frameDef.drawnBounds);
            entry.frame = std::make_shared<const xvg::FrameDef>(std::move(result.frameDef));
        }
        it = files_.emplace(source.GetString(), std::move(entry)).first;
    }
    // A cached failure answers onFailed again on every later Load of that path; listeners with no
    // handler set are not called.
    if (it->second.frame != nullptr) {
        if (listener.onLoaded) listener.onLoaded(it->second.frame, it->second.bounds);
    } else if (listener.onFailed) {
        listener.onFailed();
    }
}

ScopedXVGServices::ScopedXVGServices() { SetXVGLoader(&loader); }

ScopedXVGServices::~ScopedXVGServices() { SetXVGLoader(nullptr); }

}  // namespace talvo::render::test
