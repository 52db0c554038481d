#pragma once
// Uploads of pixel rows into image textures, run at the end of the frame.
//
// For the renderer: Process in EndFrame; Clear on device reset and shutdown. Whoever may die with a
// request queued (an image's owner) calls Cancel first.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "render/backend/BackendTypes.h"

namespace talvo::render {

class Image;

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
    // True after the rows were written, false when the request was dropped.
    virtual void OnImageUploaded(Image* image, bool success) = 0;
};

class ImageUploadQueue {
public:
    void Enqueue(Image* image, PixelBufferPtr pixels, IImageUploadCallback* callback);
    // Writes every queued request, first in first out. A request whose image has no texture of the
    // pixels' size is dropped.
    void Process();
    // Drops every request, telling each callback.
    void Clear();
    // Forgets the requests of that callback without calling it.
    void Cancel(IImageUploadCallback* callback);
    size_t GetCount() const { return requests_.size(); }

private:
    struct Request {
        Image* image;
        PixelBufferPtr pixels;
        IImageUploadCallback* callback;
    };

    std::deque<Request> requests_;
};

}  // namespace talvo::render
