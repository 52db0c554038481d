#pragma once
// Turns SWF files into shared frame definitions without holding up the main thread. Each file has
// one request: every listener that asks while its load runs waits for that load and receives the
// same frame definition. A failed file stays failed until Clear. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "foundation/base/IntrusiveList.h"
#include "foundation/jobs/JobHandle.h"
#include "foundation/path/Path.h"
#include "foundation/types/Bounds2D.h"
#include "vector/load/XVGLoaderJob.h"
#include "vector/model/FrameDef.h"

namespace talvo::xvg {

using SharedFrameDef = std::shared_ptr<const FrameDef>;

class XVGLoader {
public:
    // Owned by the caller; told the outcome of its request once: loaded, failed, or dropped unanswered
    // when the loader is cleared (nothing more comes from it then). Destroying it (or relinking it
    // into another request) takes it off the list, so nothing reaches a listener that is gone; it is
    // off the list before it is called, so a call may ask again or let the listener go.
    struct Listener : IntrusiveListNode {
        std::function<void(const SharedFrameDef& frame, const TBounds2D<float>& bounds)> onLoaded;
        std::function<void()> onFailed;
        std::function<void()> onDropped;
    };

    enum class RequestState : int32_t { Idle = 0, Loading = 1, Loaded = 2, Delivered = 3, Failed = 4 };

    XVGLoader() = default;
    ~XVGLoader() { Clear(); }
    XVGLoader(const XVGLoader&) = delete;
    XVGLoader& operator=(const XVGLoader&) = delete;

    // Asks for the frame of `path`; its bitmaps go to `imageFolder`, as given by the first request
    // for the path. The listener is called later from the load's completion, or from inside this
    // call when the path already failed or its frame is being handed out.
    void Load(const Path& path, const Path& imageFolder, Listener& listener);
    // Moves the path's waiting load ahead of the jobs queued before it.
    void Prioritize(const Path& path);
    // Drops every request: running loads are cancelled and waiting listeners told through onDropped.
    void Clear();

    // The state of the path's request; Idle when there is none.
    RequestState GetState(const Path& path) const;
    // The listeners waiting for an answer, over every request.
    size_t GetListenerCount() const;

private:
    struct Request {
        Path path;
        Path imageFolder;
        IntrusiveListNode listeners;
        SharedFrameDef frameDef;  // only while a successful load is being handed out
        TBounds2D<float> bounds;  // of the last successful load
        JobHandle job;
        RequestState state = RequestState::Idle;
    };

    void LoadAsync(Request& request);
    void OnJobCompleted(Request& request, XVGLoaderJobResult result);
    static void NotifyLoaded(Request& request);
    static void NotifyFailed(Request& request);

    std::unordered_map<Path, std::unique_ptr<Request>, Path::Hash> requests_;
};

}  // namespace talvo::xvg
