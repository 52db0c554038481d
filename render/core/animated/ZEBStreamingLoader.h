#pragma once
// Streams one indexed image of a ZEB level into its render image: the upload queue decides when
// the read job runs, the record's indices become a texture of one 8-bit channel (two for 16-bit
// indices, low byte first), and the owning resource hears when they are there. An image the file
// does not hold, or whose indices do not fill it, is reported once and never asked for again.

#include <cstdint>
#include <optional>

#include "image/zeb/ZebFormat.h"
#include "render/gpu/StreamingLoaderBase.h"

namespace talvo::render {

class ZEBImageImpl;

class ZEBStreamingLoader final : public StreamingLoaderBase {
public:
    ZEBStreamingLoader(ZEBImageImpl& owner, int32_t level, uint16_t index);

    // Also drops an upload not yet run: its indices live in the owner's slot.
    void CancelJob() override;

private:
    JobHandle StartJob(IJobSystem& jobs) override;
    void OnJobCompleted(std::optional<image::ZebImageRecord> record);
    bool IsUsable(const image::ZebImageRecord& record) const;
    void OnUploadFinished(Image* image, bool success) override;
    void OnUploadDiscarded() override;

    ZEBImageImpl& owner_;
    int32_t level_;
    uint16_t index_;
};

}  // namespace talvo::render
