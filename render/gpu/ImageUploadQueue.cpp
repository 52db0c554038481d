/*
 * Keeps upload and streaming requests in two lists of owned pointers while callers hold the raw
 * pointers they were handed, so every removal goes through Unlink and every walk re-checks
 * membership with IsListed, which compares addresses and never reads a request. Each per-frame
 * pass sorts the accepted requests by SortKey, then serves uploads under a count and time limit or
 * reorders the decode jobs. Requests whose image the image manager's CanAllocate refuses are
 * dropped in the same pass: uploads report failure to their callback, and streaming jobs are
 * cancelled.
 */
#include "render/gpu/ImageUploadQueue.h"

#include <algorithm>

#include "render/gpu/Image.h"
#include "render/gpu/ImageLoaders.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {
namespace {

template <class Request>
void SortByKey(std::vector<Request*>& requests) {
    // A stable sort keeps requests with equal keys in the order they were added.
    std::stable_sort(requests.begin(), requests.end(),
                     [](const Request* a, const Request* b) { return a->sortKey < b->sortKey; });
}

// The requests listed now: callbacks run while the list is walked may add or free requests.
template <class Request>
std::vector<Request*> Snapshot(const std::vector<std::unique_ptr<Request>>& list) {
    std::vector<Request*> requests;
    requests.reserve(list.size());
    for (const auto& entry : list) requests.push_back(entry.get());
    return requests;
}

template <class Request>
std::unique_ptr<Request> Take(std::vector<std::unique_ptr<Request>>& list, Request* request) {
    // Null when the request is no longer listed, so freeing twice, or freeing a request already
    // served, does nothing.
    auto it = std::find_if(list.begin(), list.end(), [request](const auto& entry) { return entry.get() == request; });
    if (it == list.end()) return nullptr;
    std::unique_ptr<Request> taken = std::move(*it);
    list.erase(it);
    return taken;
}

}  // namespace

void LatencyStatistic::Add(float sample) {
    minimum = std::min(minimum, sample);
    maximum = std::max(maximum, sample);
    // Below 300 samples k is count+1 and the result is the exact running mean, e.g. samples 5 then
    // 7 give 5, then 3.5 + 2.5 = 6; from then on each new sample weighs 1/300 and the older mean
    // 299/300.
    const float k = static_cast<float>(std::min(count + 1, 300));
    mean = sample / k + static_cast<float>(std::min(count, 299)) * mean / k;
    ++count;
}

ImageUploadQueue::ImageUploadQueue(ImageManager& images, const IClock& clock) : images_(images), clock_(clock) {}

ImageUploadQueue::~ImageUploadQueue() = default;

ImageUploadQueue::StreamingRequest* ImageUploadQueue::AddStreamingRequest(Image* image, IStreamingImageLoader* loader) {
    // Stamped with the frame's start time, not the clock, so latencies run from one frame start to
    // another.
    streaming_.push_back(std::make_unique<StreamingRequest>(
        StreamingRequest{.image = image, .loader = loader, .requestTime = frameStartTime_}));
    return streaming_.back().get();
}

void ImageUploadQueue::CompleteStreamingRequest(StreamingRequest* request) {
    // Only a request still listed adds a sample, so completing one already freed changes nothing.
    if (std::unique_ptr<StreamingRequest> taken = Unlink(request)) {
        streamingStats_.Add(static_cast<float>(frameStartTime_ - taken->requestTime));
    }
}

void ImageUploadQueue::FreeStreamingRequest(StreamingRequest* request) { Unlink(request); }

ImageUploadQueue::UploadRequest* ImageUploadQueue::AddUpload(Image* image, const void* pixels,
                                                             IImageUploadCallback* callback) {
    // An all-zero rectangle makes Serve upload the whole image.
    return AddRegionUpload(image, Rect2i(0, 0, 0, 0), pixels, callback);
}

ImageUploadQueue::UploadRequest* ImageUploadQueue::AddRegionUpload(Image* image, const Rect2i& rect,
                                                                   const void* pixels,
                                                                   IImageUploadCallback* callback) {
    uploads_.push_back(std::make_unique<UploadRequest>(UploadRequest{
        .image = image, .rect = rect, .pixels = pixels, .callback = callback, .requestTime = frameStartTime_}));
    return uploads_.back().get();
}

void ImageUploadQueue::UpdateRegionUpload(UploadRequest* request, const Rect2i& rect, const void* pixels) {
    // A request already served or freed is left alone.
    if (!IsListed(request)) return;
    request->rect = rect;
    request->pixels = pixels;
}

void ImageUploadQueue::FreeUploadRequest(UploadRequest* request) { Unlink(request); }

void ImageUploadQueue::Enqueue(Image* image, PixelBufferPtr pixels, IImageUploadCallback* callback) {
    // The pointer stays valid after the move below because the request then holds the shared
    // buffer; a null buffer gives null pixels and skips the size check in Serve.
    const void* bytes = pixels != nullptr ? pixels->bytes.data() : nullptr;
    UploadRequest* request = AddUpload(image, bytes, callback);
    request->buffer = std::move(pixels);
}

void ImageUploadQueue::Cancel(IImageUploadCallback* callback) {
    // Requests are destroyed without calling their callback, which also releases any buffer the
    // queue kept.
    std::erase_if(uploads_, [callback](const auto& request) { return request->callback == callback; });
}

uint32_t ImageUploadQueue::SortKey(const Image& image) const {
    const uint32_t frame = static_cast<uint32_t>(images_.GetFrameNumber());
    const uint32_t lastUse = static_cast<uint32_t>(image.GetLastUsedFrame());
    // Bit 29 is always set; bit 31 marks an image not used this frame and bit 30 a cache-managed
    // one, so ascending order puts images used this frame first and, within each group,
    // own-texture images before cache-managed ones.
    uint32_t key = 1u << 29;
    if (lastUse != frame) key |= 1u << 31;
    if (image.IsCacheManaged()) key |= 1u << 30;
    // The low 29 bits are zero for an image used this frame; otherwise the difference wraps, e.g.
    // frame 100 with last use 98 gives 2^29 - 2, and last use 99 gives 2^29 - 1.
    return key | ((lastUse - frame) & ((1u << 29) - 1));
}

void ImageUploadQueue::Process() {
    ProcessUploads();
    ProcessStreaming();
}

void ImageUploadQueue::ProcessUploads() {
    uploadScratch_.clear();
    for (UploadRequest* request : Snapshot(uploads_)) {
        if (!IsListed(request)) continue;  // freed by a callback of a refused request
        // Own-texture images are always kept; a cache-managed one is refused when CanAllocate says
        // its texture does not fit the budget.
        if (!request->image->IsCacheManaged() || images_.CanAllocate(*request->image)) {
            request->sortKey = SortKey(*request->image);
            uploadScratch_.push_back(request);
            continue;
        }
        std::unique_ptr<UploadRequest> refused = Unlink(request);
        // Unlinked before the callback, so the callback cannot reach this request through the
        // queue; it is destroyed at the end of this iteration.
        if (refused->callback != nullptr) refused->callback->OnImageUploaded(refused->image, false);
    }
    SortByKey(uploadScratch_);

    // At most kMaxUploadsPerFrame are served; the rest wait for a later Process, where a new sort
    // decides their place again.
    const size_t limit = uploadScratch_.size() <= static_cast<size_t>(kMaxUploadsPerFrame)
                             ? uploadScratch_.size()
                             : static_cast<size_t>(kMaxUploadsPerFrame);
    const double start = clock_.NowMs();
    // A copy: callbacks may add or free requests, and the scratch list is the queue's.
    const std::vector<UploadRequest*> order = uploadScratch_;
    size_t served = 0;
    for (UploadRequest* request : order) {
        if (served >= limit) break;
        if (!IsListed(request)) continue;  // freed by an earlier callback
        std::unique_ptr<UploadRequest> taken = Unlink(request);
        Serve(*taken);
        ++served;
        // Checked after each upload, so at least one is served: uploads taking 0.5, 1.0 and 0.7 ms
        // stop after the third, at 2.2 ms. Freed requests skipped above count toward neither
        // limit.
        if (clock_.NowMs() - start >= kUploadTimeMs) break;
    }
}

void ImageUploadQueue::Serve(UploadRequest& request) {
    bool success = true;
    if (request.buffer != nullptr) {
        // Kept pixels must fill what they are written to.
        const Size2i size = request.image->GetTextureSize();
        // The buffer must match the texture size, not the image's logical size, and hold at least
        // width × height × bytes per pixel of its own format.
        success = request.buffer->width == size.width && request.buffer->height == size.height &&
                  request.buffer->bytes.size() >=
                      static_cast<size_t>(size.width) * size.height * BytesPerPixel(request.buffer->format);
    }
    if (success) {
        // An image without a texture (its Create failed or it was evicted) takes no pixels.
        if (request.rect.width != 0 && request.rect.height != 0) {
            success = request.image->UploadRegion(request.rect, request.pixels);
        } else {
            success = request.image->Upload(request.pixels);
        }
        // Latency is sampled for every request that passed the size check, whether or not the
        // upload itself succeeded.
        uploadStats_.Add(static_cast<float>(frameStartTime_ - request.requestTime));
    }
    if (request.callback != nullptr) request.callback->OnImageUploaded(request.image, success);
}

void ImageUploadQueue::ProcessStreaming() {
    streamingScratch_.clear();
    for (StreamingRequest* request : Snapshot(streaming_)) {
        if (!IsListed(request)) continue;
        // Each request whose image CanAllocate refuses loses its decode job and is freed in this
        // same pass.
        if (images_.CanAllocate(*request->image)) {
            request->sortKey = SortKey(*request->image);
            streamingScratch_.push_back(request);
            continue;
        }
        request->loader->CancelJob();
        FreeStreamingRequest(request);
    }
    SortByKey(streamingScratch_);
    // Every accepted job is issued again each frame, in ascending key order.
    for (StreamingRequest* request : streamingScratch_) request->loader->IssueLoadJob();
    // Front-moves in descending order leave the smallest key at the very front.
    for (auto it = streamingScratch_.rbegin(); it != streamingScratch_.rend(); ++it) (*it)->loader->PrioritizeJob();
}

void ImageUploadQueue::Clear() {
    std::vector<std::unique_ptr<UploadRequest>> dropped;
    // The list is swapped out first, so callbacks see an empty queue; requests they add stay
    // queued, while the dropped ones are destroyed when Clear returns.
    dropped.swap(uploads_);
    for (auto& request : dropped) {
        if (request->callback != nullptr) request->callback->OnUploadDropped(request->image);
    }
    for (StreamingRequest* request : Snapshot(streaming_)) {
        if (!IsListed(request)) continue;
        request->loader->CancelJob();
        FreeStreamingRequest(request);
    }
}

bool ImageUploadQueue::IsListed(const UploadRequest* request) const {
    return std::any_of(uploads_.begin(), uploads_.end(), [request](const auto& entry) { return entry.get() == request; });
}

bool ImageUploadQueue::IsListed(const StreamingRequest* request) const {
    return std::any_of(streaming_.begin(), streaming_.end(),
                       [request](const auto& entry) { return entry.get() == request; });
}

std::unique_ptr<ImageUploadQueue::UploadRequest> ImageUploadQueue::Unlink(UploadRequest* request) {
    return Take(uploads_, request);
}

std::unique_ptr<ImageUploadQueue::StreamingRequest> ImageUploadQueue::Unlink(StreamingRequest* request) {
    return Take(streaming_, request);
}

}  // namespace talvo::render
