/*
 * Keeps a loader's single streaming request, job and upload. Load registers the streaming request,
 * IssueLoadJob and PrioritizeJob start and reorder the job, and the derived loader's completion
 * calls FinishJob and then Upload. The queue's upload callbacks clear the upload request before
 * handing on to the derived loader.
 */
#include "render/gpu/StreamingLoaderBase.h"

#include "foundation/jobs/JobSystem.h"

namespace talvo::render {

StreamingLoaderBase::~StreamingLoaderBase() {
    if (streamingRequest_ != nullptr) uploads_.FreeStreamingRequest(streamingRequest_);
    CancelUpload();
    // A cancelled job's completion is never delivered, so it cannot reach this dead loader.
    job_.Cancel();
}

void StreamingLoaderBase::Load(Image& image) {
    if (failed_) return;
    image_ = &image;
    // A request or upload already in flight is not duplicated; only the target image is updated.
    if (IsLoading(image)) return;
    streamingRequest_ = uploads_.AddStreamingRequest(&image, this);
}

void StreamingLoaderBase::IssueLoadJob() {
    // A job already held is not started twice, and nothing starts without a job system.
    if (job_.IsValid()) return;
    IJobSystem* jobs = JobSystem::Get();
    if (jobs == nullptr) return;
    job_ = StartJob(*jobs);
}

void StreamingLoaderBase::PrioritizeJob() {
    if (job_.IsValid()) (void)job_.MoveToFront();
}

void StreamingLoaderBase::CancelJob() {
    job_.Cancel();
    streamingRequest_ = nullptr;  // the queue deletes it
}

void StreamingLoaderBase::FinishJob() {
    job_.Release();
    if (streamingRequest_ != nullptr) {
        uploads_.CompleteStreamingRequest(streamingRequest_);
        streamingRequest_ = nullptr;
    }
}

void StreamingLoaderBase::Upload(const void* pixels) { uploadRequest_ = uploads_.AddUpload(image_, pixels, this); }

void StreamingLoaderBase::CancelUpload() {
    if (uploadRequest_ == nullptr) return;
    uploads_.FreeUploadRequest(uploadRequest_);
    uploadRequest_ = nullptr;
}

void StreamingLoaderBase::OnImageUploaded(Image* image, bool success) {
    // Cleared before the callback, so IsLoading already reads false while the derived loader
    // reacts.
    uploadRequest_ = nullptr;
    OnUploadFinished(image, success);
}

void StreamingLoaderBase::OnUploadDropped(Image*) {
    uploadRequest_ = nullptr;
    OnUploadDiscarded();
}

}  // namespace talvo::render
