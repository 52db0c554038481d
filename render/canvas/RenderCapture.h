#pragma once
// Captures: something drawn into an antialiased offscreen picture and read back into the caller's
// memory, without disturbing the frames on screen (thumbnails, screenshots). Requests wait in
// order; one worker takes one at a time and does one step per frame: draw (again, while the
// capture function is not ready), then read back once the GPU has finished that frame. The
// worker's target stays and is reused while it is large enough.
//
// The queue runs from the renderer's BeginFrame (it registers a renderer hook) and is emptied,
// without completions, when the renderer shuts down.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>

#include "foundation/base/NonCopyable.h"
#include "render/core/RendererHook.h"

namespace talvo::render {

class OffscreenTarget;
class Renderer;
class RenderContext;

enum class CaptureFuncReturn : int32_t {
    Rendered = 0,  // the picture has been drawn
    NotReady = 1,  // nothing usable yet: call again next frame
    Failed = 2,    // give up
};

// Caller-owned memory for width x height 32-bit pixels, rows tightly packed, top row first.
struct CaptureDestination {
    uint8_t* data = nullptr;
    size_t size = 0;  // bytes
};

struct CaptureRequestDesc {
    int32_t width = 0;
    int32_t height = 0;
    CaptureDestination pixels;
    // Draws into the context at the content scale given.
    std::function<CaptureFuncReturn(RenderContext*, float)> capture;
    // Told (id, success) once, unless the request is cancelled.
    std::function<void(int32_t, bool)> completion;
    // Read back in the step that drew, without waiting for the GPU to finish the frame.
    bool readImmediately = false;
    // Draw at twice the size and scale down even where the device multisamples.
    bool supersample = false;
};

struct CaptureRequest : CaptureRequestDesc {
    int32_t id = 0;
};

// The worker: one request at a time.
class RenderCapture : NonCopyable {
public:
    enum class State : int32_t { Idle = 0, Drawing = 1, ReadingBack = 2 };

    explicit RenderCapture(Renderer& renderer);
    ~RenderCapture();

    // Takes over the request; refused (logged, dropped uncalled) while another one runs.
    void RunTask(CaptureRequest request);
    void Poll();
    // Drops the request without completion; the target stays.
    void Reset();

    State GetState() const { return state_; }
    const OffscreenTarget* GetTarget() const { return target_.get(); }

private:
    void Finish(bool success);
    // The destination must hold the whole picture; a request whose does not fails before drawing.
    [[nodiscard]] bool CheckDestination() const;

    Renderer& renderer_;
    CaptureRequest request_;
    State state_ = State::Idle;
    std::unique_ptr<OffscreenTarget> target_;
    RenderContext* drawingContext_ = nullptr;
    int32_t drawFrame_ = 0;
};

class CaptureQueue final : public RendererHook, NonCopyable {
public:
    explicit CaptureQueue(Renderer& renderer);
    ~CaptureQueue() override;

    // The process-wide queue of the process-wide renderer.
    static CaptureQueue& Get();

    // Returns the new request's id (1 for the first); nothing is drawn before the next RunCaptures.
    int32_t RequestCapture(CaptureRequestDesc desc);
    // The running request stops without completion; a waiting one is removed; other ids do nothing.
    void CancelCapture(int32_t id);
    // Once per frame after BeginFrame (the hook does it): starts the next request when the worker
    // is idle, then lets the worker take its step.
    void RunCaptures();
    // Forgets every waiting request and destroys the worker, calling no completion.
    void Shutdown();

    size_t GetPendingCount() const { return pending_.size(); }
    const RenderCapture* GetWorker() const { return worker_.get(); }

    void OnBeginFrame(int32_t frameNumber) override;
    void OnShutdown() override { Shutdown(); }

private:
    Renderer& renderer_;
    std::unique_ptr<RenderCapture> worker_;
    // Waiting requests in request order, and where each sits by id.
    std::list<CaptureRequest> pending_;
    std::unordered_map<int32_t, std::list<CaptureRequest>::iterator> byId_;
    int32_t nextId_ = 1;
    int32_t currentId_ = 0;
};

}  // namespace talvo::render
