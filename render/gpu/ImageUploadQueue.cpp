#include "render/gpu/ImageUploadQueue.h"

#include <algorithm>

#include "render/gpu/Image.h"

namespace talvo::render {

void ImageUploadQueue::Enqueue(Image* image, PixelBufferPtr pixels, IImageUploadCallback* callback) {
    requests_.push_back(Request{image, std::move(pixels), callback});
}

void ImageUploadQueue::Process() {
    // Only what was queued before: a callback that queues again waits for the next frame.
    for (size_t count = requests_.size(); count > 0 && !requests_.empty(); --count) {
        // Out of the queue before the callback runs: it may enqueue or cancel.
        Request request = std::move(requests_.front());
        requests_.pop_front();
        const Size2i size = request.image->GetSize();
        const bool fits = request.pixels != nullptr && request.pixels->width == size.width &&
                          request.pixels->height == size.height &&
                          request.pixels->bytes.size() >= static_cast<size_t>(size.width) * size.height *
                                                              BytesPerPixel(request.pixels->format);
        const bool written = fits && request.image->Upload(request.pixels->bytes.data());
        if (request.callback != nullptr) request.callback->OnImageUploaded(request.image, written);
    }
}

void ImageUploadQueue::Clear() {
    std::deque<Request> dropped;
    dropped.swap(requests_);
    for (Request& request : dropped) {
        if (request.callback != nullptr) request.callback->OnImageUploaded(request.image, false);
    }
}

void ImageUploadQueue::Cancel(IImageUploadCallback* callback) {
    requests_.erase(std::remove_if(requests_.begin(), requests_.end(),
                                   [callback](const Request& request) { return request.callback == callback; }),
                    requests_.end());
}

}  // namespace talvo::render
