/*
 * Maps gradient keys (stops plus interpolation) to rows of paged RGBA textures that hold sampled
 * colour ramps. Acquire looks the key up; on a miss it takes a row from FindRow, rebinds the map
 * entry and writes the sampled ramp through WriteRow. It then stamps the row with the frame number
 * and returns the page texture and the row's v coordinate. Each page keeps a CPU copy of its
 * texels, so MakeTexture can rebuild the texture after growth or after OnShutdown removed the
 * images. Each Row points at its key inside rowsByKey_; that pointer stays valid across rehashing
 * because map nodes do not move.
 */
#include "render/canvas/GradientRamps.h"

#include <cstring>
#include <string>

#include "foundation/log/Log.h"
#include "render/core/Renderer.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {
namespace {

constexpr const char* kImageName = "_gradient_ramps";

// Page 0 keeps the name the atlas always had.
std::string PageName(int32_t page) { return page == 0 ? std::string(kImageName) : kImageName + ("_" + std::to_string(page)); }
// Four bytes per RGBA8 texel across one ramp row.
constexpr int32_t kRowBytes = 4 * kGradientRampSize;

size_t Mix(size_t seed, uint32_t value) { return seed ^ (value + 0x9e3779b9u + (seed << 6) + (seed >> 2)); }

// The exact bit pattern is hashed, so every bit of an offset or colour component affects the hash.
uint32_t Bits(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

}  // namespace

size_t GradientRamps::KeyHash::operator()(const KeyView& key) const {
    // Stops are folded in order, so the same stops in another order hash differently.
    size_t seed = static_cast<size_t>(key.interpolation);
    for (const GradientStop& stop : key.stops) {
        for (float f : {stop.offset, stop.color.r, stop.color.g, stop.color.b, stop.color.a}) seed = Mix(seed, Bits(f));
    }
    return seed;
}

GradientRamps::GradientRamps(Renderer& renderer) : renderer_(renderer) { renderer_.AddHook(this); }

GradientRamps::~GradientRamps() { renderer_.RemoveHook(this); }

GradientRamps& GradientRamps::Get() {
    // Constructed on the first call; the constructor registers it as a renderer hook.
    static GradientRamps ramps(Renderer::Get());
    return ramps;
}

void GradientRamps::OnShutdown() {
    for (Page& page : pages_) {
        if (page.image != nullptr) GetImageManager().RemoveImage(page.image);
    }
    pages_.clear();
    // Capacity and the log flag are reset as well. After shutdown the atlas regrows from
    // kInitialRows, and a later full atlas is reported again.
    capacity_ = 0;
    reportedFull_ = false;
    rows_.clear();
    rowsByKey_.clear();
}

GradientRampRow GradientRamps::Acquire(const Gradient& gradient) {
    const int32_t frame = renderer_.GetFrameNumber();
    // The lookup goes through KeyView, so a hit copies no stops.
    auto found = rowsByKey_.find(KeyView{gradient.stops, gradient.interpolation});
    int32_t row = -1;
    if (found != rowsByKey_.end()) {
        row = found->second;
    } else {
        row = FindRow(frame);
        if (row < 0) {
            if (!reportedFull_) {
                log::Error("GradientRamps::Acquire: all %s ramp rows are drawn with this frame; further gradients "
                           "are drawn in one colour",
                           capacity_);
                reportedFull_ = true;
            }
            return {};
        }
        // The old key lives in the node being erased: erase by position, not by that key.
        if (const Key* old = rows_[static_cast<size_t>(row)].key) rowsByKey_.erase(rowsByKey_.find(*old));
        // The new Key owns a copy of the stops, and the row keeps a pointer to it until this entry
        // is erased.
        found = rowsByKey_.emplace(Key{gradient.stops, gradient.interpolation}, row).first;
        rows_[static_cast<size_t>(row)].key = &found->first;
        WriteRow(row, SampleGradientRamp(gradient));
    }
    // The stamp protects the row for the rest of the frame, because FindRow only takes rows whose
    // lastFrame is below the current frame.
    rows_[static_cast<size_t>(row)].lastFrame = frame;
    const int32_t pageIndex = row / kPageRows;
    Page& page = pages_[static_cast<size_t>(pageIndex)];
    TextureObject* texture = page.image != nullptr ? page.image->GetTexture() : nullptr;
    // A page with no texture gets one now, with every row uploaded. This covers a new page, one
    // whose texture growth released, and any page after shutdown.
    if (texture == nullptr && MakeTexture(pageIndex)) texture = page.image->GetTexture();
    if (texture == nullptr) return {};
    // v is the row's centre within its page. Row 1030 is row 6 of page 1, so v = 6.5 / 1024. While
    // the first page has 32 rows, row 5 gives 5.5 / 32.
    return {texture, (static_cast<float>(row % kPageRows) + 0.5f) / static_cast<float>(page.rows), row};
}

int32_t GradientRamps::FindRow(int32_t frame) {
    int32_t oldest = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(rows_.size()); ++i) {
        const Row& row = rows_[static_cast<size_t>(i)];
        // A free row is taken at once. Otherwise the loop tracks the least recently used row that
        // was not drawn with this frame.
        if (row.key == nullptr) return i;
        if (row.lastFrame < frame && (oldest < 0 || row.lastFrame < rows_[static_cast<size_t>(oldest)].lastFrame)) {
            oldest = i;
        }
    }
    // A ramp not drawn with for a while is given up before the atlas grows.
    if (oldest >= 0 && rows_[static_cast<size_t>(oldest)].lastFrame < frame - kIdleFrames) return oldest;
    if (capacity_ < kMaxRows) {
        // Room to grow: keep the ramps in use and take a fresh row, doubling the first page until it
        // is full and then adding pages.
        const int32_t first = capacity_;
        if (pages_.empty() || pages_.back().rows == kPageRows) pages_.emplace_back();
        Page& page = pages_.back();
        // Page 0 starts at kInitialRows and doubles: 32, 64, …, 1024. Later pages start at
        // kPageRows. Growing page 0 from 32 to 64 adds 32 to capacity_ and returns row 32, the
        // first new row.
        const int32_t grown = page.rows == 0 ? (pages_.size() == 1 ? kInitialRows : kPageRows) : page.rows * 2;
        capacity_ += grown - page.rows;
        page.rows = grown;
        rows_.resize(static_cast<size_t>(capacity_));
        // Existing rows keep their byte offsets, so their texels survive the resize; the new rows
        // start zeroed.
        page.texels.resize(static_cast<size_t>(page.rows) * kRowBytes, 0);
        // The next use makes the texture at the new size.
        if (page.image != nullptr) page.image->ReleaseTexture();
        return first;
    }
    // At kMaxRows the least recently used row from an earlier frame is reused, or -1 is returned
    // when every row was drawn with this frame.
    return oldest;
}

bool GradientRamps::MakeTexture(int32_t pageIndex) {
    Page& page = pages_[static_cast<size_t>(pageIndex)];
    if (page.rows == 0) return false;
    if (page.image == nullptr) {
        const std::string name = PageName(pageIndex);
        page.image = GetImageManager().CreateImage(name, false, TextureFormat::RGBA8, TextureWrap::Clamp,
                                                   TextureFilter::Nearest, ImageFlag::None);
        if (page.image == nullptr) {
            log::Error("GradientRamps::MakeTexture: the image %s cannot be made", name);
            return false;
        }
    }
    // Create sets the texture to the page's current height before the whole CPU copy is uploaded.
    if (!page.image->Create(kGradientRampSize, page.rows, TextureFormat::RGBA8)) return false;
    return page.image->Upload(page.texels.data());
}

void GradientRamps::WriteRow(int32_t row, const GradientRamp& ramp) {
    Page& page = pages_[static_cast<size_t>(row / kPageRows)];
    const int32_t pageRow = row % kPageRows;
    // The CPU copy is written first, so a texture made or remade later includes this row.
    std::memcpy(&page.texels[static_cast<size_t>(pageRow) * kRowBytes], ramp.data(), kRowBytes);
    TextureObject* texture = page.image != nullptr ? page.image->GetTexture() : nullptr;
    if (texture == nullptr) return;  // the whole page is written when its texture is made
    if (!page.image->UploadRegion(Rect2i(0, pageRow, kGradientRampSize, 1), ramp.data())) {
        log::Error("GradientRamps::WriteRow: row %s could not be written", row);
    }
}

}  // namespace talvo::render
