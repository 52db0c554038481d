#pragma once
// Rations decoding and uploading of images per frame. Streaming loaders register a request while
// they want pixels; every frame their decode jobs are (re)ordered so that the images drawn most
// recently come first. Pixels waiting for their texture are uploaded at most four a frame, and no
// new upload starts once 2 ms have passed since the first.
//
// For the renderer: SetFrameStartTime at the start of every frame, Process once in EndFrame,
// Clear on device loss and shutdown. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/clock/Clock.h"
#include "foundation/types/IntegerGeometry.h"
#include "render/backend/BackendTypes.h"

namespace talvo::render {

class Image;
class ImageManager;
class IStreamingImageLoader;

// Pixel rows, tightly packed, the top row first.
struct PixelBuffer {
    int32_t width = 0;
    int32_t height = 0;
    TextureFormat format = TextureFormat::RGBA8;
    std::vector<uint8_t> bytes;
};
using PixelBufferPtr = std::shared_ptr<const PixelBuffer>;

class IImageUploadCallback {
public:
    virtual ~IImageUploadCallback() = default;
    // True after the request was served, false when it was refused.
    virtual void OnImageUploaded(Image* image, bool success) = 0;
    // The request was dropped with the device (Clear): nothing failed, the pixels may go.
    virtual void OnUploadDropped(Image* image) { OnImageUploaded(image, false); }
};

// Milliseconds from a request to its service: the exact mean up to 300 samples, then a moving average.
struct LatencyStatistic {
    int32_t count = 0;
    float minimum = 999.999f;
    float maximum = 0.0f;
    float mean = 0.0f;

    void Add(float sample);
};

class ImageUploadQueue {
public:
    struct StreamingRequest {
        Image* image;
        IStreamingImageLoader* loader;
        double requestTime;
        uint32_t sortKey = 0;
    };
    struct UploadRequest {
        Image* image;
        Rect2i rect;         // all zero for the whole image
        const void* pixels;  // owned by the requester until the callback
        IImageUploadCallback* callback;
        double requestTime;
        uint32_t sortKey = 0;
        PixelBufferPtr buffer;  // the pixels, when the queue keeps them (Enqueue)
    };

    static constexpr int32_t kMaxUploadsPerFrame = 4;
    static constexpr double kUploadTimeMs = 2.0;

    explicit ImageUploadQueue(ImageManager& images, const IClock& clock = SystemClock());
    ~ImageUploadQueue();

    void SetFrameStartTime(double ms) { frameStartTime_ = ms; }

    StreamingRequest* AddStreamingRequest(Image* image, IStreamingImageLoader* loader);
    // Counts the request's latency, then deletes it.
    void CompleteStreamingRequest(StreamingRequest* request);
    void FreeStreamingRequest(StreamingRequest* request);

    UploadRequest* AddUpload(Image* image, const void* pixels, IImageUploadCallback* callback);
    UploadRequest* AddRegionUpload(Image* image, const Rect2i& rect, const void* pixels,
                                   IImageUploadCallback* callback);
    void UpdateRegionUpload(UploadRequest* request, const Rect2i& rect, const void* pixels);
    void FreeUploadRequest(UploadRequest* request);
    // A whole-image upload whose pixels the queue keeps; dropped (reported false) when they do not
    // fill the image's texture.
    void Enqueue(Image* image, PixelBufferPtr pixels, IImageUploadCallback* callback);
    // Forgets the upload requests of that callback without calling it.
    void Cancel(IImageUploadCallback* callback);

    // The per-frame step: uploads first, then the order of the decode jobs.
    void Process();
    // Drops every upload (telling each callback, OnUploadDropped) and cancels every streaming request.
    void Clear();

    size_t GetCount() const { return uploads_.size(); }
    size_t GetStreamingCount() const { return streaming_.size(); }
    const LatencyStatistic& GetStreamingStatistic() const { return streamingStats_; }
    const LatencyStatistic& GetUploadStatistic() const { return uploadStats_; }

private:
    uint32_t SortKey(const Image& image) const;
    void ProcessUploads();
    void ProcessStreaming();
    void Serve(UploadRequest& request);
    bool IsListed(const UploadRequest* request) const;
    bool IsListed(const StreamingRequest* request) const;
    std::unique_ptr<UploadRequest> Unlink(UploadRequest* request);
    std::unique_ptr<StreamingRequest> Unlink(StreamingRequest* request);

    ImageManager& images_;
    const IClock& clock_;
    double frameStartTime_ = 0.0;
    std::vector<std::unique_ptr<StreamingRequest>> streaming_;
    std::vector<std::unique_ptr<UploadRequest>> uploads_;
    std::vector<StreamingRequest*> streamingScratch_;
    std::vector<UploadRequest*> uploadScratch_;
    LatencyStatistic streamingStats_;
    LatencyStatistic uploadStats_;
};

}  // namespace talvo::render
