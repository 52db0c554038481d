#pragma once
// The requests behind one model's impostor: the vector-graphic entities that asked for the picture
// while it was not loaded, the one whose tree is rendered, and the generator request in flight.
// The picture is rendered once, by the first entity that asks; when that entity goes, the next
// waiting one takes its place, and when none is left the render is withdrawn. Main thread only.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/path/Path.h"
#include "foundation/types/Bounds2D.h"
#include "vector/impostor/ImpostorGenerator.h"
#include "vector/impostor/ImpostorGeometry.h"

namespace talvo::xvg {

enum class ImpostorImageState : uint8_t { NotLoaded, Loading, Loaded, Failed };

template <class Entity>
class ImpostorRequests {
public:
    // What the render side keeps: the picture file as an image resource, and the entities' bounds.
    struct Hooks {
        std::function<ImpostorImageState()> imageState;
        std::function<void()> loadImage;           // starts loading the picture file
        std::function<void()> prioritizeImageLoad;  // hurries a load under way
        std::function<glm::vec2(Entity&)> centreOf;  // the centre of an entity's bounds
    };

    // `modelBounds` in pixels; an existing file is loaded at once and never rendered again.
    ImpostorRequests(ImpostorGenerator<Entity>& generator, const TBounds2D<float>& modelBounds, Path outputPath,
                     Hooks hooks, bool fileExists)
        : generator_(generator),
          geometry_(ComputeImpostorGeometry(modelBounds)),
          outputPath_(std::move(outputPath)),
          hooks_(std::move(hooks)) {
        if (fileExists) ResetAndLoad();
    }
    ~ImpostorRequests() {
        if (requestId_ != 0) generator_.CancelRequest(requestId_);
    }
    ImpostorRequests(const ImpostorRequests&) = delete;
    ImpostorRequests& operator=(const ImpostorRequests&) = delete;

    const ImpostorGeometry& GetGeometry() const { return geometry_; }
    int32_t GetRequestId() const { return requestId_; }
    Entity* GetRequester() const { return requester_; }

    void RequestImage(Entity& entity) {
        const ImpostorImageState state = hooks_.imageState();
        if (state == ImpostorImageState::Loaded || state == ImpostorImageState::Failed) return;
        waiting_.push_back(&entity);
        if (state == ImpostorImageState::Loading || requester_ != nullptr) return;
        requester_ = &entity;
        IssueRequest();
    }

    void Prioritize() {
        if (requestId_ != 0) {
            generator_.Prioritize(requestId_);
        } else if (hooks_.imageState() == ImpostorImageState::Loading && hooks_.prioritizeImageLoad) {
            hooks_.prioritizeImageLoad();
        }
    }

    // An entity goes: it no longer waits, and its render passes to the next waiting entity.
    void RemoveRequester(Entity& entity) {
        const auto found = std::find(waiting_.begin(), waiting_.end(), &entity);
        if (found != waiting_.end()) {
            *found = waiting_.back();
            waiting_.pop_back();
        }
        if (requester_ != &entity) return;
        if (waiting_.empty()) {
            generator_.CancelRequest(requestId_);
            requester_ = nullptr;
            requestId_ = 0;
        } else {
            requester_ = waiting_.front();
            generator_.SetRequestEntity(requestId_, requester_);
        }
    }

private:
    void IssueRequest() {
        typename ImpostorGenerator<Entity>::Request request;
        request.entity = requester_;
        request.view = ImpostorViewRect(hooks_.centreOf(*requester_), geometry_.size);
        request.pixelSize = geometry_.pixelSize;
        request.outputPath = outputPath_;
        // Loaded whatever the write's outcome: a file that was not written fails to load, and the
        // entities keep drawing vectors.
        request.onDone = [this](bool) { ResetAndLoad(); };
        requestId_ = generator_.AddRequest(std::move(request));
    }

    void ResetAndLoad() {
        requestId_ = 0;
        requester_ = nullptr;
        waiting_.clear();
        hooks_.loadImage();
    }

    ImpostorGenerator<Entity>& generator_;
    ImpostorGeometry geometry_;
    Path outputPath_;
    Hooks hooks_;
    int32_t requestId_ = 0;
    Entity* requester_ = nullptr;
    std::vector<Entity*> waiting_;
};

}  // namespace talvo::xvg
