#pragma once
// The one render system of the process. It owns the render back end, every manager that turns
// content into GPU work and the render contexts; it runs the frame cycle and rebuilds everything
// after a device loss. It is used from the frame-loop thread only and takes no locks.
//
// Init and Shutdown come in pairs; the process-wide instance must be shut down before the process
// exits, or its destructor reports the missing Shutdown and aborts.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "render/backend/PipelineTable.h"
#include "render/backend/RenderBackend.h"
#include "render/core/RenderContext.h"
#include "render/gpu/ImageManager.h"
#include "render/core/ImageResourceManager.h"
#include "render/gpu/ImageUploadQueue.h"
#include "render/gpu/MaterialManager.h"
#include "render/models/ModelManager.h"
#include "render/core/RendererInterface.h"
#include "render/core/RendererHook.h"
#include "render/core/RendererSettings.h"
#include "render/core/Scene3DFactory.h"
#include "render/core/SharedMeshes.h"
#include "render/core/WorkItemScheduler.h"
#include "render/gpu/BufferManager.h"
#include "render/gpu/MeshManager.h"
#include "render/gpu/RetiredTextures.h"

namespace talvo::render {

// The clear every context's Clear records: transparent black, colour, depth and stencil.
struct ClearAll {
    static constexpr float kColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr ClearFlag kFlags = ClearFlag::Color | ClearFlag::Depth | ClearFlag::Stencil;
    static constexpr uint8_t kStencil = 0;
};

class Renderer final : public RendererInterface, NonCopyable {
public:
    static Renderer& Get();

    // One per process: reach it through Get. Public so that the missing-shutdown check can be
    // exercised on an instance of its own.
    Renderer();
    ~Renderer();

    [[nodiscard]] bool InitWithBackend(text::FontManager* fontManager) override;
    [[nodiscard]] bool InitWithoutBackend(text::FontManager* fontManager) override;
    // Init with a back end the caller made (a recording back end in tests); the renderer owns it.
    [[nodiscard]] bool InitWithBackendObject(std::unique_ptr<RenderBackend> backend, text::FontManager* fontManager);
    void Shutdown() override;
    bool IsDeviceValid() override;
    void ResetDevice() override;
    RenderContext* CreateRenderContextNamed(const std::string& name, const Size2i& size,
                                            uint8_t multisampleLevel) override;
    RenderContext* CreateRenderContext(const Size2i& size, const RenderContextDesc& desc) override;
    RenderContext* CreateRenderContextFromDesc(WindowContextDesc desc) override;
    void DestroyRenderContext(RenderContext* context) override;
    Scene* CreateScene() override;
    void DestroyScene(Scene* scene) override;
    const std::vector<Scene*>& GetScenes() const { return scenes_; }
    IScene3D* CreateScene3D() override;
    void DestroyScene3D(IScene3D* scene) override;
    const std::vector<IScene3D*>& GetScenes3D() const { return scenes3D_; }
    // Installs the maker of 3D scenes (null removes it). The scenes the previous one made are
    // destroyed through it first: they cannot outlive their drawing code.
    void SetScene3DFactory(Scene3DFactory* factory);
    Scene3DFactory* GetScene3DFactory() const { return scene3DFactory_; }
    void BeginFrame() override;
    void EndFrame() override;
    void SetImageAnimationEnabled(bool enabled) override { imageAnimation_ = enabled; }
    bool IsImageAnimationEnabled() override { return imageAnimation_; }
    IModelManager* GetModelManager() override { return &modelManager_; }
    ImageResourceManager* GetImageResourceManager() override { return &imageResourceManager_; }
    IMaterialManager* GetMaterialManager() override { return &materialManager_; }
    double GetLastFrameTime() override { return lastFrameTime_; }
    int32_t GetFrameNumber() override { return frameNumber_; }

    // Executes the context's pass when it holds a record or a pending clear.
    void SubmitRenderPass(RenderContext& context);
    // Records the ClearAll clear into the pass.
    void Clear(RenderPass& pass);
    // The solid-colour rectangle of the contexts: `matrix` maps the unit quad, `color` is straight.
    void DrawSolidFill(RenderPass& pass, const float matrix[16], const Color& color, const PipelineStateBlock& state);

    // Frame and device-reset hooks of resource owners outside the renderer (RendererHook.h). Adding a
    // hook twice or removing one that is not there does nothing.
    void AddHook(RendererHook* hook);
    void RemoveHook(RendererHook* hook);

    bool IsInitialized() const { return initialized_; }
    bool HasBackend() const { return backend_ != nullptr; }
    RenderBackend* GetBackend() { return backend_.get(); }
    WorkItemScheduler& GetWorkItemScheduler() { return workItems_; }
    const SharedMeshes& GetSharedMeshes() const { return sharedMeshes_; }
    text::FontManager* GetFontManager() const { return fontManager_; }
    const std::vector<std::unique_ptr<RenderContext>>& GetRenderContexts() const { return contexts_; }
    // Keeps a framebuffer given up this frame (a context resized or destroyed) until the frame has
    // completed: passes recorded this frame may still sample its colour texture.
    void RetireFramebuffer(std::unique_ptr<IFramebuffer> framebuffer);
    size_t GetRetiredFramebufferCount() const { return retiredFramebuffers_.GetCount(); }
    // The budgets in force since the last Init with a back end or device reset.
    const MemoryBudgets& GetMemoryBudgets() const { return budgets_; }

private:
    // The managers are reached through the free functions below, one way for everyone.
    friend ImageManager& GetImageManager();
    friend ImageUploadQueue& GetStreamingImageManager();
    friend RenderPipelineManager& GetPipelineTable();
    friend BufferManager& GetBufferManager();
    friend MeshManager& GetMeshManager();
    friend ModelManager& GetModelManager();
    friend MaterialManager& GetMaterialManager();

    [[nodiscard]] bool Init(std::unique_ptr<RenderBackend> backend, bool withBackend, text::FontManager* fontManager);
    // Budgets from the settings and the display, handed to the mesh and texture caches.
    // Init of the image manager at start, its Reset after a device reset.
    void ApplyMemoryBudgets(bool afterReset);
    void CreateDeviceObjects();
    // Every mesh first (their pool blocks), then the frame pages.
    void ReleaseMeshesAndBuffers();
    // Refuses calls that need a device on a renderer without one.
    [[nodiscard]] bool CheckBackend(const char* operation) const;
    RenderContext* AddRenderContext(platform::Window* window, const Size2i& size, const RenderContextDesc& desc);

    bool initialized_ = false;
    std::unique_ptr<RenderBackend> backend_;
    ImageManager imageManager_;
    ImageUploadQueue imageUploadQueue_{imageManager_};
    RenderPipelineManager pipelines_;
    BufferManager bufferManager_;
    MeshManager meshManager_{bufferManager_};
    text::FontManager* fontManager_ = nullptr;
    MaterialManager materialManager_{imageManager_, imageUploadQueue_};
    ImageResourceManager imageResourceManager_{imageManager_};
    ModelManager modelManager_;
    WorkItemScheduler workItems_;
    std::vector<std::unique_ptr<RenderContext>> contexts_;
    RetiredFramebuffers retiredFramebuffers_;
    std::vector<Scene*> scenes_;  // owned
    std::vector<IScene3D*> scenes3D_;  // owned, made and destroyed through the factory
    Scene3DFactory* scene3DFactory_ = nullptr;
    std::vector<RendererHook*> hooks_;
    double frameStartTime_ = 0.0;
    int32_t frameNumber_ = 0;
    double lastFrameTime_ = 0.0;
    SharedMeshes sharedMeshes_;
    MemoryBudgets budgets_;
    bool imageAnimation_ = false;
};

// The render system's managers, the one way to reach them (the singleton is built on first use).
// From outside render, the RendererInterface gives the model, material and image-resource managers.
RenderBackend* GetRenderBackend();
ImageManager& GetImageManager();
ImageUploadQueue& GetStreamingImageManager();
RenderPipelineManager& GetPipelineTable();
BufferManager& GetBufferManager();
MeshManager& GetMeshManager();
ModelManager& GetModelManager();
MaterialManager& GetMaterialManager();
ImageResourceManager& GetImageResourceManager();

}  // namespace talvo::render
