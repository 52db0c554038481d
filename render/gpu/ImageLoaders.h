#pragma once
// How an image gets its pixels. Every Image may own one loader: cheap loaders fill the image at
// once on the calling thread; streaming loaders decode on a worker and hand the pixels to the
// upload queue, which rations decoding and uploading per frame.

#include <functional>

#include "foundation/path/Path.h"

namespace talvo::render {

class Image;

class IImageLoader {
public:
    virtual ~IImageLoader() = default;
    // Fills the image now, or starts filling it.
    virtual void Load(Image& image) = 0;
    // A load is in progress (synchronous loaders never are).
    virtual bool IsLoading(const Image& image) const = 0;
};

class IStreamingImageLoader : public IImageLoader {
public:
    // Starts the background job unless one is held.
    virtual void IssueLoadJob() = 0;
    // Moves the held job to the front of its job queue.
    virtual void PrioritizeJob() = 0;
    // Cancels the held job and forgets the streaming request (the queue deletes the request).
    virtual void CancelJob() = 0;
};

// Decodes a file on the calling thread and uploads it at once.
class ImageLoader_File final : public IImageLoader {
public:
    explicit ImageLoader_File(Path path) : path_(std::move(path)) {}
    void Load(Image& image) override;
    bool IsLoading(const Image&) const override { return false; }
    const Path& GetPath() const { return path_; }

private:
    Path path_;
};

// Runs a stored callable that creates and uploads the image (the built-in images).
class ImageGenerator final : public IImageLoader {
public:
    using Function = std::function<void(Image&)>;
    explicit ImageGenerator(Function generate) : generate_(std::move(generate)) {}
    void Load(Image& image) override {
        if (generate_) generate_(image);
    }
    bool IsLoading(const Image&) const override { return false; }

private:
    Function generate_;
};

}  // namespace talvo::render
