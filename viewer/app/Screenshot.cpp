/*
 * Runs one screenshot at a time. Take allocates the image and queues a capture whose callback
 * draws through draw_ until the picture is complete. OnCaptured hands the read-back pixels to an
 * image writer job, and Finish reports done once. Each screenshot takes a new serial, captured by
 * every callback, so completions that belong to a finished or cancelled one fall through. OnFrame
 * feeds the frame clock that both the time-out and the capture callback compare against the
 * deadline.
 */
#include "viewer/app/Screenshot.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "foundation/jobs/JobSystem.h"
#include "foundation/log/Log.h"
#include "image/codecs/ImageWriter.h"
#include "render/canvas/RenderCapture.h"

namespace talvo::viewer {

namespace {

// Screenshots are written behind everything more urgent.
constexpr int32_t kWriterPriority = 2;

std::string Lowercase(std::string text) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

image::ImageFileFormat ScreenshotFileFormat(const Path& path) {
    const std::string& text = path.GetString();
    const size_t dot = text.find_last_of('.');
    const size_t slash = text.find_last_of('/');
    // Only '/' separates directories: "shots/a.JPG" gives JPEG, while "dir.v2/name" and "name"
    // give PNG.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return image::ImageFileFormat::PNG;
    const std::string extension = Lowercase(text.substr(dot + 1));
    return extension == "jpg" || extension == "jpeg" ? image::ImageFileFormat::JPEG : image::ImageFileFormat::PNG;
}

bool Screenshot::Take(const Path& path, Done done, double timeoutMs, Size2i size) {
    if (pending_) {
        log::Error("ViewerAppImpl::TakeScreenshot: screenshot already in progress");
        return false;
    }
    image::ImageDataPtr image = size.width > 0 && size.height > 0
                                    ? image::ImageDataPtr::Create(size.width, size.height, 3,
                                                                  image::ImageAllocPadding::Exact)
                                    : image::ImageDataPtr();
    // A width or height of zero or less leaves the image empty, and the screenshot is refused
    // before any state changes.
    if (!image) {
        log::Error("ViewerAppImpl::TakeScreenshot: no picture of %d x %d pixels", size.width, size.height);
        return false;
    }
    path_ = path;
    done_ = std::move(done);
    // 5000 ms becomes 5 s; a negative time-out becomes infinity and never expires.
    timeoutSeconds_ = timeoutMs >= 0.0 ? timeoutMs / 1000.0 : std::numeric_limits<double>::infinity();
    // Before the first frame there is no frame time to count from: the first frame's time starts it.
    deadline_ = frameTime_ >= 0.0 ? frameTime_ + timeoutSeconds_ : std::numeric_limits<double>::infinity();
    pending_ = true;
    image_ = std::move(image);
    // The new serial is captured by both callbacks; any older callback now fails its serial check.
    const uint32_t serial = ++serial_;

    render::CaptureRequestDesc request;
    request.width = size.width;
    request.height = size.height;
    // The destination covers the whole allocation, stride times allocated height.
    request.pixels = render::CaptureDestination{
        .data = image_->Pixels(),
        .size = static_cast<size_t>(image_->stride) * static_cast<size_t>(image_->allocHeight)};
    request.capture = [this, serial](render::RenderContext* context, float) {
        // A stale serial or a passed deadline fails the capture. Otherwise it is Rendered only
        // when draw_ reports a complete picture, and NotReady without a context or with an
        // incomplete one.
        if (serial != serial_ || frameTime_ > deadline_) return render::CaptureFuncReturn::Failed;
        return context != nullptr && draw_(*context) ? render::CaptureFuncReturn::Rendered
                                                     : render::CaptureFuncReturn::NotReady;
    };
    request.completion = [this, serial](int32_t id, bool success) {
        if (serial == serial_) OnCaptured(id, success);
    };
    request.readImmediately = true;
    captureId_ = render::CaptureQueue::Get().RequestCapture(std::move(request));
    return true;
}

void Screenshot::OnCaptured(int32_t captureId, bool success) {
    // Clearing the id marks the capture as done, so OnFrame's time-out no longer applies.
    if (captureId == captureId_) captureId_ = 0;
    if (success) {
        // The first complete frame is drawn and read back; what follows is the file write.
        log::Info("ViewerAppImpl: screenshot captured, writing %s", path_.GetString());
        WriteToFile();
    } else {
        Finish(serial_, false);
    }
}

void Screenshot::WriteToFile() {
    // The pixels move into the job, leaving image_ empty.
    image::ImageWriterJobInput input{.pixels = std::move(image_),
                                     .path = path_,
                                     .format = ScreenshotFileFormat(path_),
                                     .option = 0,
                                     .unpremultiply = false};
    IJobSystem* jobs = JobSystem::Get();
    // Copied so that a job completing after a Cancel or a newer Take is ignored by Finish.
    const uint32_t serial = serial_;
    writer_ = jobs->Add<image::ImageWriterJob>(jobs->GetDefaultJobQueue(kWriterPriority), std::move(input),
                                               [this, serial](int32_t, bool written) { Finish(serial, written); });
    if (!writer_.IsValid()) {
        log::Error("Screenshot::WriteToFile: the writer job was not queued");
        Finish(serial, false);
    }
}

void Screenshot::OnFrame(double frameTime) {
    // A Take made before any frame starts its deadline at the first frame seen.
    if (pending_ && frameTime_ < 0.0) deadline_ = frameTime + timeoutSeconds_;
    frameTime_ = frameTime;
    // Once captured, the picture is the file's to report: the writer's completion ends it.
    if (pending_ && captureId_ != 0 && frameTime_ > deadline_) {
        std::string missing;
        for (const std::string& name : describeMissing_ ? describeMissing_() : std::vector<std::string>()) {
            missing += (missing.empty() ? "" : ", ") + name;
        }
        log::Error("ViewerAppImpl::Update: screenshot %s timed out waiting for %s", path_.GetString(),
                   missing.empty() ? std::string("content still loading") : missing);
        Finish(serial_, false);
    }
}

void Screenshot::Finish(uint32_t serial, bool success) {
    // A stale serial or an idle state makes Finish a no-op, so done runs at most once.
    if (serial != serial_ || !pending_) return;
    if (captureId_ != 0) render::CaptureQueue::Get().CancelCapture(captureId_);
    captureId_ = 0;
    writer_.Cancel();
    image_.reset();
    pending_ = false;
    // Taken out first: the callback may start the next screenshot, and no later event reaches it.
    Done done = std::move(done_);
    done_ = nullptr;
    if (done) done(success);
}

void Screenshot::Cancel() {
    if (captureId_ != 0) render::CaptureQueue::Get().CancelCapture(captureId_);
    captureId_ = 0;
    writer_.Cancel();
    image_.reset();
    done_ = nullptr;
    pending_ = false;
    // Bumping the serial makes every late capture or job callback of the dropped screenshot fall
    // through, without done.
    ++serial_;
}

}  // namespace talvo::viewer
