/*
 * Queues each thumbnail on the process-wide capture queue and keeps the returned ids, so CancelAll
 * can withdraw those still pending; each request's completion removes its own id before calling
 * the caller's callback.
 */
#include "viewer/app/ThumbnailCaptures.h"

#include <algorithm>

#include "render/canvas/RenderCapture.h"
#include "render/core/RenderContext.h"

namespace talvo::viewer {

void ThumbnailCaptures::Request(const PathPosition& position, uint8_t* pixels, int32_t width, int32_t height,
                                Done done) {
    render::CaptureRequestDesc request;
    request.width = width;
    request.height = height;
    // The byte size is width x height x 4 for RGBA, e.g. 64 x 48 gives 12288; a null buffer or a
    // side of zero or less gives size 0.
    request.pixels = render::CaptureDestination{
        .data = pixels,
        .size = pixels != nullptr && width > 0 && height > 0
                    ? static_cast<size_t>(width) * static_cast<size_t>(height) * 4u
                    : 0u};
    request.capture = [this, position, width, height](render::RenderContext* context, float) {
        // A missing context, a busy viewer or an incomplete draw all answer NotReady instead of
        // Rendered.
        if (context == nullptr || (busy_ && busy_())) return render::CaptureFuncReturn::NotReady;
        context->Clear();
        return draw_(*context, position, width, height) ? render::CaptureFuncReturn::Rendered
                                                        : render::CaptureFuncReturn::NotReady;
    };
    request.completion = [this, done = std::move(done)](int32_t id, bool success) {
        std::erase(ids_, id);
        if (done) done(success);
    };
    ids_.push_back(render::CaptureQueue::Get().RequestCapture(std::move(request)));
}

void ThumbnailCaptures::CancelAll() {
    if (ids_.empty()) return;
    for (const int32_t id : ids_) render::CaptureQueue::Get().CancelCapture(id);
    ids_.clear();
}

}  // namespace talvo::viewer
