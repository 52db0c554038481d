#include "render/canvas/GradientRamps.h"

#include <cstring>

#include "foundation/log/Log.h"
#include "render/core/Renderer.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {
namespace {

constexpr const char* kImageName = "_gradient_ramps";
constexpr int32_t kRowBytes = 4 * kGradientRampSize;

size_t Mix(size_t seed, uint32_t value) { return seed ^ (value + 0x9e3779b9u + (seed << 6) + (seed >> 2)); }

uint32_t Bits(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

}  // namespace

size_t GradientRamps::KeyHash::operator()(const KeyView& key) const {
    size_t seed = static_cast<size_t>(key.interpolation);
    for (const GradientStop& stop : key.stops) {
        for (float f : {stop.offset, stop.color.r, stop.color.g, stop.color.b, stop.color.a}) seed = Mix(seed, Bits(f));
    }
    return seed;
}

GradientRamps::GradientRamps(Renderer& renderer) : renderer_(renderer) { renderer_.AddHook(this); }

GradientRamps::~GradientRamps() { renderer_.RemoveHook(this); }

GradientRamps& GradientRamps::Get() {
    static GradientRamps ramps(Renderer::Get());
    return ramps;
}

void GradientRamps::OnShutdown() {
    if (image_ != nullptr) GetImageManager().RemoveImage(image_);
    image_ = nullptr;
    capacity_ = 0;
    reportedFull_ = false;
    texels_.clear();
    rows_.clear();
    rowsByKey_.clear();
}

GradientRampRow GradientRamps::Acquire(const Gradient& gradient) {
    const int32_t frame = renderer_.GetFrameNumber();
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
        found = rowsByKey_.emplace(Key{gradient.stops, gradient.interpolation}, row).first;
        rows_[static_cast<size_t>(row)].key = &found->first;
        WriteRow(row, SampleGradientRamp(gradient));
    }
    rows_[static_cast<size_t>(row)].lastFrame = frame;
    TextureObject* texture = image_ != nullptr ? image_->GetTexture() : nullptr;
    if (texture == nullptr && MakeTexture()) texture = image_->GetTexture();
    if (texture == nullptr) return {};
    return {texture, (static_cast<float>(row) + 0.5f) / static_cast<float>(capacity_), row};
}

int32_t GradientRamps::FindRow(int32_t frame) {
    int32_t oldest = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(rows_.size()); ++i) {
        const Row& row = rows_[static_cast<size_t>(i)];
        if (row.key == nullptr) return i;
        if (row.lastFrame < frame && (oldest < 0 || row.lastFrame < rows_[static_cast<size_t>(oldest)].lastFrame)) {
            oldest = i;
        }
    }
    // A ramp not drawn with for a while is given up before the atlas grows.
    if (oldest >= 0 && rows_[static_cast<size_t>(oldest)].lastFrame < frame - kIdleFrames) return oldest;
    if (capacity_ < kMaxRows) {
        // Room to grow: keep the ramps in use and take a fresh row.
        const int32_t first = capacity_;
        capacity_ = capacity_ == 0 ? kInitialRows : capacity_ * 2;
        rows_.resize(static_cast<size_t>(capacity_));
        texels_.resize(static_cast<size_t>(capacity_) * kRowBytes, 0);
        // The next use makes the texture at the new size.
        if (image_ != nullptr) image_->ReleaseTexture();
        return first;
    }
    return oldest;
}

bool GradientRamps::MakeTexture() {
    if (capacity_ == 0) return false;
    if (image_ == nullptr) {
        image_ = GetImageManager().CreateImage(kImageName, false, TextureFormat::RGBA8, TextureWrap::Clamp,
                                               TextureFilter::Nearest, ImageFlag::None);
        if (image_ == nullptr) {
            log::Error("GradientRamps::MakeTexture: the image %s cannot be made", kImageName);
            return false;
        }
    }
    if (!image_->Create(kGradientRampSize, capacity_, TextureFormat::RGBA8)) return false;
    return image_->Upload(texels_.data());
}

void GradientRamps::WriteRow(int32_t row, const GradientRamp& ramp) {
    std::memcpy(&texels_[static_cast<size_t>(row) * kRowBytes], ramp.data(), kRowBytes);
    TextureObject* texture = image_ != nullptr ? image_->GetTexture() : nullptr;
    if (texture == nullptr) return;  // the whole atlas is written when the texture is made
    if (!image_->UploadRegion(Rect2i(0, row, kGradientRampSize, 1), ramp.data())) {
        log::Error("GradientRamps::WriteRow: row %s could not be written", row);
    }
}

}  // namespace talvo::render
