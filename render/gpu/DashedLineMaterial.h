#pragma once
// A dash pattern as a one-row texture that stroke drawing samples along the length of a line:
// texels inside a dash are opaque white, texels inside a gap transparent. The material manager
// makes one per pattern and has it upload its pattern again after a device reset.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "render/gpu/ImageUploadQueue.h"

namespace talvo::render {

class Image;
class ImageManager;

class DashedLineMaterial final : public IImageUploadCallback, NonCopyable {
public:
    static constexpr int32_t kTextureWidth = 512;
    static constexpr TextureFormat kTextureFormat = TextureFormat::RGBA8Alt;

    // Lengths alternate dash and gap, starting with a dash; an odd pattern repeats once.
    DashedLineMaterial(int32_t id, std::vector<float> pattern, bool textureWanted, ImageManager& images,
                       ImageUploadQueue& uploads);
    // Removes its image from the image manager (by name) and any upload still queued.
    ~DashedLineMaterial() override;

    // Registers the image "dash_<id>" when a texture is wanted and uploads the pattern into it.
    void CreateImage();
    // Rebuilds the texture from the pattern (queued upload); makes the image first when there is none.
    void UploadPattern();
    void OnImageUploaded(Image* image, bool success) override;

    int32_t GetId() const { return id_; }
    float GetPeriod() const { return period_; }
    const std::vector<float>& GetPattern() const { return pattern_; }
    Image* GetImage() const { return image_; }
    bool IsUploadPending() const { return pixels_ != nullptr; }

    // The 512 texels of the pattern, 4 bytes each.
    static std::vector<uint8_t> BuildPatternPixels(const std::vector<float>& pattern, float period);
    // The sum of the lengths, doubled for an odd count.
    static float ComputePeriod(const std::vector<float>& pattern);

private:
    std::string ImageName() const;

    int32_t id_;
    bool textureWanted_;
    std::vector<float> pattern_;
    float period_;
    Image* image_ = nullptr;
    PixelBufferPtr pixels_;
    ImageManager& images_;
    ImageUploadQueue& uploads_;
};

}  // namespace talvo::render
