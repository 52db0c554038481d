/*
 * Serves the renderer as the engine's IRenderSystem by passing start, stop and device calls to the
 * Renderer singleton. It builds UI models through the model manager and data images through the
 * image resource manager. The one service object, registered with a deleter that does nothing,
 * remembers which resource stands behind each image it handed out so that ReleaseImage can find
 * it.
 */
#include "render/core/RenderSystemService.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/RenderSystem.h"
#include "foundation/log/Log.h"
#include "render/backend/RenderImage.h"
#include "render/gpu/Image.h"
#include "render/core/ImageResourceManager.h"
#include "render/core/Renderer.h"
#include "render/models/UIModel.h"

namespace talvo::render {
namespace {

class RenderSystemService final : public IRenderSystem {
public:
    bool InitWithBackend(const RendererOptions& options) override {
        // Only the font manager of the options reaches the renderer; the back end is made inside
        // Init.
        return Renderer::Get().InitWithBackend(options.fontManager);
    }
    void Shutdown() override {
        // After a failed start there is nothing to stop, and a renderer started elsewhere is not ours.
        if (!Renderer::Get().IsInitialized()) return;
        images_.clear();  // the renderer destroys the resources themselves
        Renderer::Get().Shutdown();
    }
    bool IsDeviceValid() override { return Renderer::Get().IsDeviceValid(); }
    void ResetDevice() override { Renderer::Get().ResetDevice(); }
    IUIModel* CreateUIModel() override { return render::CreateUIModel(GetModelManager())->GetImpl(); }
    void ReleaseUIModel(IUIModel* model) override {
        // A null model is ignored; otherwise the implementation behind the interface is found and
        // released by its handle.
        if (model != nullptr) GetModelManager().ReleaseModel(UIModelImpl::FromInterface(model)->GetHandle());
    }
    IRenderImage* CreateDataImage(const char* name, const void* pixels, int32_t width, int32_t height, int32_t format,
                                  uint8_t) override {
        // Only the format code kRGBA32 with pixels and a positive size is accepted; anything else
        // is logged and yields null.
        if (format != kRGBA32 || pixels == nullptr || width <= 0 || height <= 0) {
            log::Error("RenderSystemService::CreateDataImage: unsupported image %s (%dx%d, format %d)", name, width,
                       height, format);
            return nullptr;
        }
        ImageResourceManager& resources = GetImageResourceManager();
        DataImage* resource = resources.CreateDataImage(name, pixels, width, height, TextureFormat::RGBA8, false);
        Image* image = resource->GetImage();
        // A resource that failed, or has no image, goes back to the manager at once and is never
        // put in the map.
        if (resource->IsFailed() || image == nullptr) {
            resources.ReleaseResource(resource);
            return nullptr;
        }
        // Keyed by the image pointer, which is what callers hand back to ReleaseImage.
        images_[image] = resource;
        return image;
    }
    void ReleaseImage(IRenderImage* image) override {
        auto found = images_.find(image);
        // Images this service did not hand out, or has already released, are ignored.
        if (found == images_.end()) return;
        GetImageResourceManager().ReleaseResource(found->second);
        images_.erase(found);
    }

private:
    static constexpr int32_t kRGBA32 = 3;

    // The resource behind each picture handed out.
    std::unordered_map<const IRenderImage*, DataImage*> images_;
};

}  // namespace

void RegisterRenderSystem() {
    // A function-local static lives until the process exits, so the shared_ptr's deleter must not
    // delete it.
    static RenderSystemService service;
    RegisterService<IRenderSystem>([] { return std::shared_ptr<IRenderSystem>(&service, [](IRenderSystem*) {}); });
}

}  // namespace talvo::render
