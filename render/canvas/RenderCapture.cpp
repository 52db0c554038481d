/*
 * Runs captures one at a time. CaptureQueue keeps waiting requests in a list, with an
 * id-to-iterator map for cancelling. On each renderer BeginFrame it hands the front request to its
 * single RenderCapture worker when that worker is idle, then polls the worker. The worker moves
 * from Idle to Drawing to ReadingBack and back to Idle. RunTask checks the destination and makes
 * or reuses an OffscreenTarget; Poll draws, then reads back; Finish returns the worker to Idle
 * before calling the completion.
 */
#include "render/canvas/RenderCapture.h"

#include "foundation/log/Log.h"
#include "render/canvas/OffscreenTarget.h"
#include "render/core/Renderer.h"

namespace talvo::render {

RenderCapture::RenderCapture(Renderer& renderer) : renderer_(renderer) {}

RenderCapture::~RenderCapture() = default;

bool RenderCapture::CheckDestination() const {
    // Four bytes per pixel: 100 x 50 needs 20000 bytes. The size_t casts keep the product out of
    // int32 range.
    const size_t needed = static_cast<size_t>(request_.width) * static_cast<size_t>(request_.height) * 4u;
    if (request_.width <= 0 || request_.height <= 0) {
        log::Error("RenderCapture::RunTask: capture %d has no pixels (%d x %d)", request_.id, request_.width,
                   request_.height);
        return false;
    }
    if (request_.pixels.data == nullptr || request_.pixels.size < needed) {
        log::Error("RenderCapture::RunTask: the destination of capture %d holds %s bytes, %s needed", request_.id,
                   request_.pixels.data == nullptr ? size_t{0} : request_.pixels.size, needed);
        return false;
    }
    return true;
}

void RenderCapture::RunTask(CaptureRequest request) {
    // A refused request is simply dropped, and its completion is never called.
    if (state_ != State::Idle) {
        log::Error("RenderCapture::RunTask: a capture is already in progress");
        return;
    }
    request_ = std::move(request);
    // The state becomes Drawing before the checks; on failure, Finish puts it back to Idle and
    // reports false.
    state_ = State::Drawing;
    if (!CheckDestination()) {
        Finish(false);
        return;
    }
    // A target is reused when it is at least as large on both sides, unless supersampling is asked
    // of a multisampled one. For example, a 200 x 200 multisampled target with a 100 x 100
    // supersample request is replaced.
    const bool reusable = target_ != nullptr && target_->GetWidth() >= request_.width &&
                          target_->GetHeight() >= request_.height && (!target_->IsMultisampled() || !request_.supersample);
    if (!reusable) {
        // The old target goes first, so its contexts are released before the new ones are created.
        target_.reset();
        target_ = std::make_unique<OffscreenTarget>(request_.width, request_.height, request_.supersample);
        drawingContext_ = target_->GetDrawingContext();
        // The content scale is 2 for a supersampled target and 1 for a multisampled one.
        if (drawingContext_ != nullptr) drawingContext_->SetScale(static_cast<float>(target_->GetScaleFactor()));
    }
    // This check covers a reused target as well as a new one.
    if (!target_->IsUsable()) {
        log::Error("RenderCapture::RunTask: no offscreen target for capture %d", request_.id);
        target_.reset();
        drawingContext_ = nullptr;
        Finish(false);
    }
}

void RenderCapture::Poll() {
    if (state_ == State::Drawing) {
        // The capture function runs again on every Poll while it returns NotReady, and the target
        // is finished after every attempt.
        const CaptureFuncReturn result =
            request_.capture(drawingContext_, static_cast<float>(target_->GetScaleFactor()));
        target_->Finish();
        if (result == CaptureFuncReturn::Failed) {
            Finish(false);
            return;
        }
        if (result != CaptureFuncReturn::Rendered) return;
        state_ = State::ReadingBack;
        drawFrame_ = renderer_.GetFrameNumber();
    }
    if (state_ == State::ReadingBack) {
        // The read waits until the backend's completed frame reaches the frame that drew. With
        // readImmediately it happens in the same Poll that drew.
        if (!request_.readImmediately && renderer_.GetBackend()->GetCompletedFrame() < drawFrame_) return;
        // Only the requested rectangle at the origin is read, even from a larger reused target.
        target_->GetResultContext()->ReadPixels(Rect2i(0, 0, request_.width, request_.height), request_.pixels.data);
        Finish(true);
    }
}

void RenderCapture::Reset() {
    // The target and drawing context stay, so the next request can reuse them.
    request_ = CaptureRequest{};
    state_ = State::Idle;
}

void RenderCapture::Finish(bool success) {
    // The request goes before its completion runs, so the completion may ask for the next capture.
    CaptureRequest done = std::move(request_);
    request_ = CaptureRequest{};
    state_ = State::Idle;
    if (done.completion) done.completion(done.id, success);
}

CaptureQueue::CaptureQueue(Renderer& renderer) : renderer_(renderer) { renderer_.AddHook(this); }

CaptureQueue::~CaptureQueue() {
    renderer_.RemoveHook(this);
    Shutdown();
}

CaptureQueue& CaptureQueue::Get() {
    static CaptureQueue queue(Renderer::Get());
    return queue;
}

int32_t CaptureQueue::RequestCapture(CaptureRequestDesc desc) {
    CaptureRequest request;
    static_cast<CaptureRequestDesc&>(request) = std::move(desc);
    // Ids start at 1 and only grow; currentId_ starts at 0, which matches no request.
    request.id = nextId_++;
    const int32_t id = request.id;
    pending_.push_back(std::move(request));
    // List iterators stay valid while other requests are added or erased, so the map entry stays
    // usable until this one is removed.
    byId_[id] = std::prev(pending_.end());
    return id;
}

void CaptureQueue::CancelCapture(int32_t id) {
    // The running request is no longer in byId_, because RunCaptures erased it when it started, so
    // it is stopped through the worker instead.
    if (id == currentId_ && worker_ != nullptr) {
        worker_->Reset();
        return;
    }
    const auto found = byId_.find(id);
    if (found == byId_.end()) return;
    pending_.erase(found->second);
    byId_.erase(found);
}

void CaptureQueue::RunCaptures() {
    if (!pending_.empty()) {
        // The worker is created on the first frame that has a waiting request.
        if (worker_ == nullptr) worker_ = std::make_unique<RenderCapture>(renderer_);
        if (worker_->GetState() == RenderCapture::State::Idle) {
            CaptureRequest request = std::move(pending_.front());
            // The map entry is dropped before pop_front, so no iterator to the erased element
            // remains.
            byId_.erase(request.id);
            pending_.pop_front();
            currentId_ = request.id;
            worker_->RunTask(std::move(request));
        }
    }
    // Polling in the frame a request starts means its drawing begins at once.
    if (worker_ != nullptr) worker_->Poll();
}

void CaptureQueue::Shutdown() {
    pending_.clear();
    byId_.clear();
    worker_.reset();
}

void CaptureQueue::OnBeginFrame(int32_t) {
    // Captures run only while a backend exists, since reading back queries it.
    if (renderer_.HasBackend()) RunCaptures();
}

}  // namespace talvo::render
