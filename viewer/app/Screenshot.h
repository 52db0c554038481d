#pragma once
// The application's screenshot: the current view at the window's size, captured off screen once
// everything visible has loaded and drawn, then encoded and written by a job on a worker. One at a
// time; a time-out (on the frame clock) while it waits for content, or a failure, ends it with
// done(false). `done` is called
// exactly once for a screenshot that started, never after it was cancelled, and never for one
// that was refused. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/jobs/JobHandle.h"
#include "foundation/path/Path.h"
#include "foundation/types/IntegerGeometry.h"
#include "image/data/ImageData.h"
#include "image/data/ImageTypes.h"

namespace talvo::render {
class RenderContext;
}

namespace talvo::viewer {

// JPEG for the extensions "jpg" and "jpeg" in any letter case, PNG for every other name.
image::ImageFileFormat ScreenshotFileFormat(const Path& path);

class Screenshot {
public:
    using Done = std::function<void(bool success)>;
    // Draws the view into the capture's context; true when the picture was complete.
    using Draw = std::function<bool(render::RenderContext& context)>;

    // What the picture still waits for, named for the time-out's log line.
    using DescribeMissing = std::function<std::vector<std::string>()>;

    explicit Screenshot(Draw draw, DescribeMissing describeMissing = nullptr)
        : draw_(std::move(draw)), describeMissing_(std::move(describeMissing)) {}
    // Cancels what is still running, without calling done.
    ~Screenshot() { Cancel(); }
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    // Starts a screenshot of `size` pixels; a negative time-out never expires. False (logged, done
    // not called) while another one is pending or when the size holds no pixels.
    [[nodiscard]] bool Take(const Path& path, Done done, double timeoutMs, Size2i size);
    // Per frame with the frame time (seconds): ends a screenshot whose capture is still waiting when
    // its time is up (logged with what it waits for). A picture already captured is written
    // whatever the time: the result is the file's.
    void OnFrame(double frameTime);
    // Drops the capture and the writer job; done is not called.
    void Cancel();
    bool IsPending() const { return pending_; }

private:
    void OnCaptured(int32_t captureId, bool success);
    void WriteToFile();
    // Back to idle; hands the result to the caller of the screenshot with this serial.
    void Finish(uint32_t serial, bool success);

    Draw draw_;
    DescribeMissing describeMissing_;
    Path path_;
    Done done_;
    double frameTime_ = -1.0;
    double deadline_ = -1.0;
    double timeoutSeconds_ = 0.0;
    bool pending_ = false;
    image::ImageDataPtr image_;
    JobHandle writer_;
    int32_t captureId_ = 0;
    // Which screenshot a late completion belongs to: a capture or job of an ended one is ignored.
    uint32_t serial_ = 0;
};

}  // namespace talvo::viewer
