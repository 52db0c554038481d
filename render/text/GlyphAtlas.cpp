#include "render/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/Log.h"

namespace talvo::render {

GlyphAtlas::GlyphAtlas(Image* image, int32_t size, int32_t atlasId, ImageUploadQueue& uploads)
    : image_(image),
      size_(size),
      pixels_(static_cast<size_t>(size) * static_cast<size_t>(size), 0),
      atlasId_(atlasId),
      uploads_(uploads) {}

GlyphAtlas::~GlyphAtlas() {
    if (request_ != nullptr) uploads_.FreeUploadRequest(request_);
}

bool GlyphAtlas::FitsEmptyAtlas(int32_t width, int32_t height, int32_t size) {
    // A shelf starts after a gap and keeps a gap before its end and another at the atlas edge.
    return width >= 0 && height >= 0 && kGap + width + kGap < size - kGap && kGap + height + kGap < size - kGap;
}

std::optional<AtlasPosition> GlyphAtlas::Pack(const uint8_t* pixels, int32_t width, int32_t height) {
    // Without this a bitmap wider than a shelf would be placed at the start of a new shelf and run
    // past the end of its rows (and, on the last rows, past the end of the atlas).
    if (pixels == nullptr || !FitsEmptyAtlas(width, height, size_)) return std::nullopt;

    AtlasPosition at;
    if (cursor_.x + width + kGap < size_ - kGap && cursor_.y + height + kGap < size_ - kGap) {
        at = {cursor_.x, cursor_.y};
        cursor_.x += width + kGap;
        cursor_.shelfHeight = std::max(cursor_.shelfHeight, height);
    } else {
        if (cursor_.y + height + kGap + cursor_.shelfHeight >= size_ - kGap) return std::nullopt;
        at = {kGap, cursor_.y + cursor_.shelfHeight + kGap};
        cursor_ = {.x = width + 2 * kGap, .y = at.y, .shelfHeight = height};
    }
    for (int32_t row = 0; row < height; ++row) {
        std::memcpy(pixels_.data() + static_cast<size_t>(at.y + row) * size_ + at.x,
                    pixels + static_cast<size_t>(row) * width, static_cast<size_t>(width));
    }
    return at;
}

Rect2i GlyphAtlas::PendingRows() const {
    const int32_t top = uploaded_.y;
    const int32_t bottom = std::min(size_, cursor_.y + cursor_.shelfHeight + kGap);
    return Rect2i(0, top, size_, std::max(0, bottom - top));
}

bool GlyphAtlas::RequestUpload() {
    if (uploaded_ == cursor_) return false;
    requested_ = cursor_;
    const Rect2i rows = PendingRows();
    const uint8_t* source = pixels_.data() + static_cast<size_t>(rows.y) * size_;
    if (request_ != nullptr) {
        uploads_.UpdateRegionUpload(request_, rows, source);
    } else {
        request_ = uploads_.AddRegionUpload(image_, rows, source, this);
    }
    return true;
}

void GlyphAtlas::FlushUploads() {
    if (request_ != nullptr) {
        uploads_.FreeUploadRequest(request_);
        request_ = nullptr;
    }
    if (uploaded_ != cursor_) {
        const Rect2i rows = PendingRows();
        if (rows.height > 0 && !image_->UploadRegion(rows, pixels_.data() + static_cast<size_t>(rows.y) * size_)) {
            // The rows stay pending: the next request asks for them again.
            log::Error("GlyphAtlas::FlushUploads: the atlas has no texture to take its rows");
            return;
        }
    }
    requested_ = cursor_;
    uploaded_ = cursor_;
}

bool GlyphAtlas::IsUploaded(const AtlasRegion& region) const {
    // Rows of an older shelf than the uploaded one are complete; on the uploaded shelf the region
    // must lie within its rows and left of the uploaded cursor.
    return region.top < uploaded_.y ||
           (uploaded_.y + uploaded_.shelfHeight >= region.top + region.height && uploaded_.x >= region.right);
}

void GlyphAtlas::OnImageUploaded(Image*, bool success) {
    request_ = nullptr;
    // A failed upload leaves the rows pending; the next frame asks again.
    if (success) uploaded_ = requested_;
}

}  // namespace talvo::render
