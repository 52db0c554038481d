#include "render/gpu/DashedLineMaterial.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {
namespace {

// Truncation, plus one when the fraction is above one half (exactly one half rounds down).
int32_t RoundTexel(float x) {
    // Kept just outside the texture, so any length converts safely (NaN included).
    if (!(x >= -1.0f)) x = -1.0f;
    if (!(x <= DashedLineMaterial::kTextureWidth + 1.0f)) x = DashedLineMaterial::kTextureWidth + 1.0f;
    const float whole = std::trunc(x);
    return static_cast<int32_t>(whole) + (x - whole > 0.5f ? 1 : 0);
}

}  // namespace

DashedLineMaterial::DashedLineMaterial(int32_t id, std::vector<float> pattern, bool textureWanted,
                                       ImageManager& images, ImageUploadQueue& uploads)
    : id_(id),
      textureWanted_(textureWanted),
      pattern_(std::move(pattern)),
      period_(ComputePeriod(pattern_)),
      images_(images),
      uploads_(uploads) {}

DashedLineMaterial::~DashedLineMaterial() {
    uploads_.Cancel(this);
    if (image_ != nullptr) images_.RemoveImage(ImageName());
}

float DashedLineMaterial::ComputePeriod(const std::vector<float>& pattern) {
    float sum = 0.0f;
    for (float length : pattern) sum += length;
    return pattern.size() % 2 == 1 ? 2.0f * sum : sum;
}

std::string DashedLineMaterial::ImageName() const { return "dash_" + std::to_string(id_); }

void DashedLineMaterial::CreateImage() {
    if (!textureWanted_) return;
    image_ = images_.CreateImage(ImageName(), false, kTextureFormat, TextureWrap::Repeat, TextureFilter::Nearest, ImageFlag::None);
    if (image_ != nullptr) UploadPattern();
}

void DashedLineMaterial::UploadPattern() {
    if (image_ == nullptr) {
        CreateImage();
        return;
    }
    auto pixels = std::make_shared<PixelBuffer>();
    pixels->width = kTextureWidth;
    pixels->height = 1;
    pixels->format = kTextureFormat;
    pixels->bytes = BuildPatternPixels(pattern_, period_);
    uploads_.Cancel(this);  // an older upload of the pattern is superseded
    // Create has logged a failure; without a texture there is nothing to upload into.
    if (!image_->Create(kTextureWidth, 1, kTextureFormat)) {
        pixels_.reset();
        return;
    }
    pixels_ = pixels;
    uploads_.Enqueue(image_, pixels_, this);
}

void DashedLineMaterial::OnImageUploaded(Image*, bool) { pixels_.reset(); }

std::vector<uint8_t> DashedLineMaterial::BuildPatternPixels(const std::vector<float>& pattern, float period) {
    std::vector<uint8_t> pixels(kTextureWidth * 4, 0);
    // A pattern without length (or with a broken one) has no dashes to draw.
    if (!(period > 0.0f) || !std::isfinite(period)) return pixels;

    std::vector<float> entries = pattern;
    if (entries.size() % 2 == 1) entries.insert(entries.end(), pattern.begin(), pattern.end());
    float position = 0.0f;
    for (size_t i = 0; i + 1 < entries.size(); i += 2) {
        const float dash = entries[i];
        const float gap = entries[i + 1];
        const int32_t start = std::max(RoundTexel(position / period * kTextureWidth), 0);
        const int32_t end = std::min(RoundTexel((position + dash) / period * kTextureWidth), kTextureWidth);
        if (start < end) std::fill(pixels.begin() + start * 4, pixels.begin() + end * 4, uint8_t{255});
        position += dash + gap;
    }
    return pixels;
}

}  // namespace talvo::render
