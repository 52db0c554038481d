#include "vector/load/XVGLoader.h"

#include <utility>

#include "foundation/jobs/JobSystem.h"
#include "foundation/log/Log.h"

namespace talvo::xvg {
namespace {

constexpr int32_t kLoadJobPriority = 1;

XVGLoader::Listener& ListenerOf(IntrusiveListNode* node) { return *static_cast<XVGLoader::Listener*>(node); }

}  // namespace

void XVGLoader::Load(const Path& path, const Path& imageFolder, Listener& listener) {
    std::unique_ptr<Request>& slot = requests_[path];
    if (!slot) {
        slot = std::make_unique<Request>();
        slot->path = path;
        slot->imageFolder = imageFolder;
    }
    Request& request = *slot;
    if (request.listeners.prev != &listener) listener.MoveBefore(&request.listeners);
    switch (request.state) {
        case RequestState::Idle:
        case RequestState::Delivered:
            request.state = RequestState::Loading;
            LoadAsync(request);
            break;
        case RequestState::Loading:
            break;
        case RequestState::Loaded:
            // Asked from inside the delivery of this very load: served at once, and the walk
            // under way ends the delivery.
            listener.Unlink();
            if (listener.onLoaded) listener.onLoaded(request.frameDef, request.bounds);
            break;
        case RequestState::Failed:
            NotifyFailed(request);
            break;
    }
}

void XVGLoader::Prioritize(const Path& path) {
    const auto found = requests_.find(path);
    if (found != requests_.end() && found->second->state == RequestState::Loading) found->second->job.MoveToFront();
}

void XVGLoader::Clear() {
    // The waiting listeners leave their requests first; each request's handle then cancels its job.
    IntrusiveListNode waiting;
    for (auto& [path, request] : requests_) {
        while (request->listeners.IsLinked()) request->listeners.next->MoveBefore(&waiting);
    }
    requests_.clear();
    while (waiting.IsLinked()) {
        Listener& listener = ListenerOf(waiting.next);
        listener.Unlink();
        if (listener.onDropped) listener.onDropped();
    }
}

XVGLoader::RequestState XVGLoader::GetState(const Path& path) const {
    const auto found = requests_.find(path);
    return found == requests_.end() ? RequestState::Idle : found->second->state;
}

size_t XVGLoader::GetListenerCount() const {
    size_t count = 0;
    for (const auto& [path, request] : requests_) {
        for (const IntrusiveListNode* node = request->listeners.next; node != &request->listeners; node = node->next) ++count;
    }
    return count;
}

void XVGLoader::LoadAsync(Request& request) {
    IJobSystem* jobs = JobSystem::Get();
    // The handle cancels the job when the request goes, and a cancelled job's completion is never
    // delivered, so the callback never outlives the request.
    if (jobs != nullptr) {
        request.job = jobs->Add<XVGLoaderJob>(
            jobs->GetDefaultJobQueue(kLoadJobPriority), XVGLoaderJobInput{request.path, request.imageFolder},
            [this, &request](int32_t, XVGLoaderJobResult result) { OnJobCompleted(request, std::move(result)); });
    }
    if (!request.job.IsValid()) {
        // A job that cannot be added never runs: it ends as one that never ran.
        OnJobCompleted(request, XVGLoaderJobResult{});
    }
}

void XVGLoader::OnJobCompleted(Request& request, XVGLoaderJobResult result) {
    request.job.Release();
    if (result.status != SwfLoadStatus::Ok) {
        log::Error("XVGLoader::LoadAsync: Error %d while trying to load SWF '%s'", static_cast<int32_t>(result.status),
                   request.path.GetString());
        request.state = RequestState::Failed;
        NotifyFailed(request);
        return;
    }
    request.state = RequestState::Loaded;
    request.frameDef = std::make_shared<const FrameDef>(std::move(result.frameDef));
    request.bounds = result.bounds;
    NotifyLoaded(request);
}

void XVGLoader::NotifyLoaded(Request& request) {
    // The waiting listeners are taken off the request first: a callback may destroy listeners,
    // or ask again (and be served by a nested call) without disturbing this walk.
    IntrusiveListNode waiting(std::move(request.listeners));
    const SharedFrameDef frame = request.frameDef;
    const TBounds2D<float> bounds = request.bounds;
    while (waiting.IsLinked()) {
        Listener& listener = ListenerOf(waiting.next);
        listener.Unlink();
        if (listener.onLoaded) listener.onLoaded(frame, bounds);
    }
    request.state = RequestState::Delivered;
    request.frameDef.reset();
}

void XVGLoader::NotifyFailed(Request& request) {
    IntrusiveListNode waiting(std::move(request.listeners));
    while (waiting.IsLinked()) {
        Listener& listener = ListenerOf(waiting.next);
        listener.Unlink();
        if (listener.onFailed) listener.onFailed();
    }
}

}  // namespace talvo::xvg
