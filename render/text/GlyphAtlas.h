#pragma once
// One glyph atlas of the glyph texture cache while it takes glyphs or still has rows to upload: an
// 8-bit CPU copy of the texture, a shelf packer with a 2-pixel gap around every bitmap, and the rows
// written since the last completed upload, sent through the image upload queue (one request per
// atlas, updated in place while it waits) or written at once when the caller needs them now.
// The image belongs to the image manager; the atlas never removes it.

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageUploadQueue.h"

namespace talvo::render {

// The needed part of an atlas, in atlas pixels: rows from `top` for `height` rows, on the last of
// which the pixels up to `right` are needed.
struct AtlasRegion {
    int32_t right = 0;
    int32_t top = 0;
    int32_t height = 0;
};

// The packer's cursor: the next place on the current shelf and the shelf's height so far.
struct ShelfCursor {
    int32_t x = 0;
    int32_t y = 0;
    int32_t shelfHeight = 0;

    bool operator==(const ShelfCursor&) const = default;
};

struct AtlasPosition {
    int32_t x = 0;
    int32_t y = 0;
};

class GlyphAtlas final : public IImageUploadCallback, NonCopyable {
public:
    static constexpr int32_t kGap = 2;

    // `image` already has its `size` x `size` texture.
    GlyphAtlas(Image* image, int32_t size, int32_t atlasId, ImageUploadQueue& uploads);
    // Cancels the pending upload; the image stays with the image manager.
    ~GlyphAtlas() override;

    // A bitmap this wide or high fits on no shelf of an empty atlas of that size.
    static bool FitsEmptyAtlas(int32_t width, int32_t height, int32_t size);

    // Copies a `width` x `height` bitmap (rows of `width` bytes) onto the current or a new shelf;
    // nothing when it does not fit.
    std::optional<AtlasPosition> Pack(const uint8_t* pixels, int32_t width, int32_t height);

    // Asks for the rows written since the last completed upload; false when there are none.
    bool RequestUpload();
    // Writes those rows into the texture now, dropping any request still waiting.
    void FlushUploads();
    // Whether the region's rows have reached the texture.
    bool IsUploaded(const AtlasRegion& region) const;

    void OnImageUploaded(Image* image, bool success) override;

    Image* GetImage() const { return image_; }
    int32_t GetId() const { return atlasId_; }
    int32_t GetSize() const { return size_; }
    const ShelfCursor& GetCursor() const { return cursor_; }
    const ShelfCursor& GetUploadedCursor() const { return uploaded_; }
    bool HasPendingRequest() const { return request_ != nullptr; }

private:
    // The rows from the uploaded shelf to the bottom of the current one.
    Rect2i PendingRows() const;

    Image* image_;
    int32_t size_;
    std::vector<uint8_t> pixels_;
    ShelfCursor uploaded_;
    ShelfCursor cursor_{.x = kGap, .y = kGap, .shelfHeight = 0};
    ShelfCursor requested_;
    int32_t atlasId_;
    ImageUploadQueue::UploadRequest* request_ = nullptr;
    ImageUploadQueue& uploads_;
};

}  // namespace talvo::render
