#include "render/core/RenderSystemService.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/engine/RenderSystem.h"
#include "foundation/log/Log.h"
#include "render/backend/RenderImage.h"
#include "render/core/Renderer.h"
#include "render/draw/UIModel.h"

namespace talvo::render {
namespace {

// A picture made from 32-bit RGBA pixels in memory.
class DataImage final : public IRenderImage {
public:
    DataImage(std::string name, const void* pixels, int32_t width, int32_t height)
        : name_(std::move(name)), size_(width, height) {
        const auto* bytes = static_cast<const uint8_t*>(pixels);
        pixels_.assign(bytes, bytes + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    }

    TextureObject* GetTexture() override {
        if (texture_ == nullptr) {
            if (RenderBackend* backend = GetRenderBackend()) {
                texture_ = backend->CreateTexture(size_.width, size_.height, TextureFormat::RGBA8, TextureFilter::Linear,
                                                  pixels_.data(), false);
            }
        }
        return texture_.get();
    }
    Size2i GetSize() override { return size_; }
    // The device is going: the texture is made again when next drawn.
    void ReleaseTexture() { texture_.reset(); }

private:
    std::string name_;
    Size2i size_;
    std::vector<uint8_t> pixels_;
    std::unique_ptr<TextureObject> texture_;
};

class RenderSystemService final : public IRenderSystem {
public:
    bool InitWithBackend(const RendererOptions& options) override {
        return Renderer::Get().InitWithBackend(options.fontManager);
    }
    void Shutdown() override {
        ReleaseTextures();
        Renderer::Get().Shutdown();
    }
    bool IsDeviceValid() override { return Renderer::Get().IsDeviceValid(); }
    void ResetDevice() override {
        ReleaseTextures();
        Renderer::Get().ResetDevice();
    }
    IUIModel* CreateUIModel() override { return GetModelManager().CreateUIModel()->GetImpl(); }
    void ReleaseUIModel(IUIModel* model) override {
        if (model != nullptr) GetModelManager().ReleaseModel(UIModelImpl::FromInterface(model)->GetHandle());
    }
    IRenderImage* CreateDataImage(const char* name, const void* pixels, int32_t width, int32_t height, int32_t format,
                                  uint8_t) override {
        if (format != kRGBA32 || pixels == nullptr || width <= 0 || height <= 0) {
            log::Error("RenderSystemService::CreateDataImage: unsupported image %s (%dx%d, format %d)", name, width,
                       height, format);
            return nullptr;
        }
        images_.push_back(std::make_unique<DataImage>(name, pixels, width, height));
        return images_.back().get();
    }
    void ReleaseImage(IRenderImage* image) override {
        std::erase_if(images_, [image](const std::unique_ptr<DataImage>& each) { return each.get() == image; });
    }

private:
    static constexpr int32_t kRGBA32 = 3;

    void ReleaseTextures() {
        for (auto& image : images_) image->ReleaseTexture();
    }

    std::vector<std::unique_ptr<DataImage>> images_;
};

}  // namespace

void RegisterRenderSystem() {
    static RenderSystemService service;
    RegisterService<IRenderSystem>([] { return std::shared_ptr<IRenderSystem>(&service, [](IRenderSystem*) {}); });
}

}  // namespace talvo::render
