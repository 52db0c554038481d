#pragma once
// Thumbnails of path positions: each one an off-screen capture of the position's view at the asked
// size, read into the caller's memory once everything it shows has loaded. Any number may wait;
// cancelled ones call nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "viewer/scene/PathPosition.h"

namespace talvo::render {
class RenderContext;
}

namespace talvo::viewer {

class ThumbnailCaptures {
public:
    using Done = std::function<void(bool success)>;
    // Draws the position's view into the context at width x height; true when complete.
    using Draw = std::function<bool(render::RenderContext& context, const PathPosition& position, int32_t width,
                                    int32_t height)>;
    // True while the thumbnail must wait (navigation animations are running).
    using Busy = std::function<bool()>;

    ThumbnailCaptures(Draw draw, Busy busy) : draw_(std::move(draw)), busy_(std::move(busy)) {}
    ~ThumbnailCaptures() { CancelAll(); }
    ThumbnailCaptures(const ThumbnailCaptures&) = delete;
    ThumbnailCaptures& operator=(const ThumbnailCaptures&) = delete;

    // `pixels` must hold width x height RGBA pixels until done is called or the request cancelled.
    void Request(const PathPosition& position, uint8_t* pixels, int32_t width, int32_t height, Done done);
    void CancelAll();
    size_t GetPendingCount() const { return ids_.size(); }

private:
    Draw draw_;
    Busy busy_;
    std::vector<int32_t> ids_;
};

}  // namespace talvo::viewer
