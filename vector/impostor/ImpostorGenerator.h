#pragma once
// Renders bitmap substitutes of entity trees, one a frame: each request waits in a queue until the
// render side can draw its tree completely into its offscreen target; the pixels read back are
// written as a PNG on a worker, and the request's onDone learns whether the file was written.
// Main thread only. `Entity` is the render side's entity type; the generator never looks inside.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <utility>

#include <glm/vec2.hpp>

#include "foundation/jobs/JobHandle.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/log/Log.h"
#include "foundation/path/Path.h"
#include "foundation/types/Bounds2D.h"
#include "image/codecs/ImageWriter.h"
#include "image/data/ImageData.h"
#include "vector/impostor/ImpostorGeometry.h"

namespace talvo::xvg {

enum class RenderOutcome : uint8_t {
    Rendered,   // complete, and the pixels are read back
    NotReady,   // content still loading or the render incomplete: try again next frame
    NoTarget,   // no render target could be made: the request fails
};

template <class Entity>
class IImpostorRenderer {
public:
    virtual ~IImpostorRenderer() = default;
    // Draws `entity`'s tree on its own (detached from its parent, mask, transform and colour
    // transform, every nested vector graphic drawn as vectors) over `view` into the offscreen
    // target, and reads back the top-left `pixels` size; `order` tells how the rows came.
    virtual RenderOutcome Render(Entity& entity, const TBounds2D<float>& view, image::ImageData& pixels,
                                 RowOrder& order) = 0;
    // The queue ran empty: the target can go until the next request.
    virtual void ReleaseTarget() = 0;
};

template <class Entity>
class ImpostorGenerator {
public:
    struct Request {
        Entity* entity = nullptr;
        TBounds2D<float> view;              // model space shown, y down
        glm::ivec2 pixelSize{0};
        Path outputPath;
        std::function<void(bool written)> onDone;
    };

    ImpostorGenerator() = default;
    ~ImpostorGenerator() { Shutdown(); }
    ImpostorGenerator(const ImpostorGenerator&) = delete;
    ImpostorGenerator& operator=(const ImpostorGenerator&) = delete;

    // Queued last; the id is never 0.
    int32_t AddRequest(Request request) {
        const int32_t id = freeRequestId_++;
        requests_.emplace(id, Entry{std::move(request)});
        queue_.push_back(id);
        return id;
    }
    // Drops the request without calling it back (a write under way is cancelled).
    void CancelRequest(int32_t id) {
        std::erase(queue_, id);
        requests_.erase(id);
    }
    void SetRequestEntity(int32_t id, Entity* entity) {
        const auto found = requests_.find(id);
        if (found != requests_.end() && !found->second.writeJob.IsValid()) found->second.request.entity = entity;
    }
    // A queued request goes first; one being written has its write job moved ahead.
    void Prioritize(int32_t id) {
        const auto found = requests_.find(id);
        if (found == requests_.end()) return;
        if (found->second.writeJob.IsValid()) {
            found->second.writeJob.MoveToFront();
            return;
        }
        std::erase(queue_, id);
        queue_.push_front(id);
    }
    bool IsQueued(int32_t id) const { return std::find(queue_.begin(), queue_.end(), id) != queue_.end(); }
    bool IsPending(int32_t id) const { return requests_.contains(id); }

    // The per-frame step: renders the first request when it can be rendered completely.
    void ProcessQueue(IImpostorRenderer<Entity>& renderer) {
        if (queue_.empty()) return;
        const int32_t id = queue_.front();
        Entry& entry = requests_.at(id);
        const Request& r = entry.request;
        image::ImageDataPtr pixels =
            image::ImageDataPtr::Create(r.pixelSize.x, r.pixelSize.y, 4, image::ImageAllocPadding::Exact);
        if (!pixels || r.entity == nullptr) {
            // Nothing could ever be written: told at once rather than left blocking the queue.
            Finish(id, false);
        } else {
            RowOrder order = RowOrder::TopDown;
            switch (renderer.Render(*r.entity, r.view, *pixels, order)) {
                case RenderOutcome::NoTarget:
                    // Said once and failed: the caller shows the content itself instead of a
                    // request that would ask for a target every frame.
                    log::Error("ImpostorGenerator: couldn't create render target for '%s'", r.outputPath.GetString());
                    Finish(id, false);
                    break;
                case RenderOutcome::NotReady:
                    return;
                case RenderOutcome::Rendered:
                    PutTopRowFirst(*pixels, order);
                    queue_.pop_front();
                    WriteAsync(id, entry, std::move(pixels));
                    break;
            }
        }
        if (queue_.empty()) renderer.ReleaseTarget();
    }

    // Drops every request without calling back.
    void Shutdown() {
        queue_.clear();
        requests_.clear();
    }

private:
    struct Entry {
        Request request;
        JobHandle writeJob;  // while the file is being written
    };

    void WriteAsync(int32_t id, Entry& entry, image::ImageDataPtr pixels) {
        IJobSystem* jobs = JobSystem::Get();
        image::ImageWriterJobInput input{std::move(pixels), entry.request.outputPath, image::ImageFileFormat::PNG, 1, false};
        if (jobs != nullptr) {
            entry.writeJob = jobs->Add<image::ImageWriterJob>(jobs->GetDefaultJobQueue(1), std::move(input),
                                                              [this, id](int32_t, bool written) { Finish(id, written); });
        }
        if (!entry.writeJob.IsValid()) Finish(id, false);
    }

    void Finish(int32_t id, bool written) {
        const auto found = requests_.find(id);
        if (found == requests_.end()) {
            log::Error("ImpostorGenerator::ProcessQueue::$(ImageWriteJobCompletion): unknown handle");
            return;
        }
        Entry entry = std::move(found->second);
        requests_.erase(found);
        std::erase(queue_, id);
        entry.writeJob.Release();
        if (entry.request.onDone) entry.request.onDone(written);
    }

    int32_t freeRequestId_ = 1;
    std::deque<int32_t> queue_;
    std::unordered_map<int32_t, Entry> requests_;
};

}  // namespace talvo::xvg
