#pragma once
// What every loader that streams one image shares: the streaming request through which the upload
// queue decides when the load job runs, the job, the upload of its pixels and whether loading has
// failed for good. A loader built on it starts its job and turns the job's result into an upload.

#include "foundation/jobs/IJobSystem.h"
#include "foundation/jobs/JobHandle.h"
#include "render/gpu/ImageLoaders.h"
#include "render/gpu/ImageUploadQueue.h"

namespace talvo::render {

class StreamingLoaderBase : public IStreamingImageLoader, public IImageUploadCallback {
public:
    ~StreamingLoaderBase() override;
    StreamingLoaderBase(const StreamingLoaderBase&) = delete;
    StreamingLoaderBase& operator=(const StreamingLoaderBase&) = delete;

    void Load(Image& image) final;
    bool IsLoading(const Image&) const final { return streamingRequest_ != nullptr || uploadRequest_ != nullptr; }
    void IssueLoadJob() final;
    void PrioritizeJob() final;
    void CancelJob() override;
    void OnImageUploaded(Image* image, bool success) final;
    // A device loss is no failure: back to idle, the next Load streams again.
    void OnUploadDropped(Image* image) final;

    bool HasFailed() const { return failed_; }

protected:
    explicit StreamingLoaderBase(ImageUploadQueue& uploads) : uploads_(uploads) {}

    // Adds the load job; its completion calls FinishJob before anything else.
    [[nodiscard]] virtual JobHandle StartJob(IJobSystem& jobs) = 0;
    // The upload has ended; the pixels handed to Upload are read no more.
    virtual void OnUploadFinished(Image* image, bool success) = 0;
    // The upload was dropped with the device; the pixels handed to Upload are read no more.
    virtual void OnUploadDiscarded() = 0;

    // The job has ended: lets go of its handle and completes the streaming request.
    void FinishJob();
    // Loading failed for good: Load does nothing from now on.
    void MarkFailed() { failed_ = true; }
    // Queues the upload of `pixels` into the image being loaded; they must stay until it ends.
    void Upload(const void* pixels);
    // Frees an upload that has not run yet.
    void CancelUpload();
    // The image the last Load was for; null before the first.
    Image* GetImage() const { return image_; }
    ImageUploadQueue& GetUploads() const { return uploads_; }

private:
    ImageUploadQueue& uploads_;
    Image* image_ = nullptr;
    ImageUploadQueue::StreamingRequest* streamingRequest_ = nullptr;
    ImageUploadQueue::UploadRequest* uploadRequest_ = nullptr;
    JobHandle job_;
    bool failed_ = false;
};

}  // namespace talvo::render
