#pragma once
// Streams one indexed image of a ZEB level into its render image: the upload queue decides when
// the read job runs, the record's indices become a texture of one 8-bit channel (two for 16-bit
// indices, low byte first), and the owning resource hears when they are there. An image the file
// does not hold, or whose indices do not fill it, is reported once and never asked for again.

#include <cstdint>
#include <optional>

#include "foundation/jobs/JobHandle.h"
#include "image/zeb/ZebFormat.h"
#include "render/gpu/ImageLoaders.h"
#include "render/gpu/ImageUploadQueue.h"

namespace talvo::render {

class ZEBImageImpl;

class ZEBImageLoader final : public IStreamingImageLoader, public IImageUploadCallback {
public:
    ZEBImageLoader(ZEBImageImpl& owner, int32_t level, uint16_t index) : owner_(owner), level_(level), index_(index) {}
    ~ZEBImageLoader() override;

    void Load(Image& image) override;
    bool IsLoading(const Image&) const override { return streamingRequest_ != nullptr || uploadRequest_ != nullptr; }
    void IssueLoadJob() override;
    void PrioritizeJob() override;
    void CancelJob() override;
    void OnImageUploaded(Image* image, bool success) override;
    // A device loss is no failure: back to idle, the next Load streams again.
    void OnUploadDropped(Image* image) override;

    bool HasFailed() const { return failed_; }

private:
    void OnJobCompleted(std::optional<image::ZebImageRecord> record);
    bool IsUsable(const image::ZebImageRecord& record) const;

    ZEBImageImpl& owner_;
    int32_t level_;
    uint16_t index_;
    Image* image_ = nullptr;
    JobHandle job_;
    ImageUploadQueue::StreamingRequest* streamingRequest_ = nullptr;
    ImageUploadQueue::UploadRequest* uploadRequest_ = nullptr;
    bool failed_ = false;
};

}  // namespace talvo::render
