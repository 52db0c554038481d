/*
 * Runs the process-wide Renderer: start and stop, scene ownership, render contexts, the per-frame
 * cycle and recovery from a lost device. Init wires the buffer, image and upload managers to a
 * back end (the caller's, or a GL one by default), sets the memory budgets, then builds pipelines
 * and shared meshes. Each frame, BeginFrame stamps a new frame number into the back end and the
 * managers. EndFrame drains the queued work, frees what the GPU has finished with, and submits
 * every context. ResetDevice and Shutdown release device objects in dependency order; ResetDevice
 * then rebuilds them in the reverse order.
 */
#include "render/core/Renderer.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/clock/Clock.h"
#include "foundation/config/EngineConfig.h"
#include "foundation/log/Log.h"
#include "platform/Platform.h"
#include "render/backend/UniformBlocks.h"
#include "render/gl/RenderBackendGL.h"
#include "render/scene/Scene.h"

namespace talvo::render {

namespace {

// Deferred mesh uploads get this much of every frame.
constexpr double kMeshUploadBudgetMs = 2.0;

}  // namespace

Renderer& Renderer::Get() {
    // Built on first call and destroyed at exit, when the destructor's Shutdown check applies.
    static Renderer renderer;
    return renderer;
}

// The interface's accessor returns the same singleton, so both reach one instance.
RendererInterface& RendererInterface::Get() { return Renderer::Get(); }

Renderer::Renderer() = default;

Renderer::~Renderer() {
    if (initialized_) {
        // Members still hold device objects and outside code may still hold contexts: tearing
        // them down in an unknown order is worse than stopping here.
        log::Error("Renderer::~Renderer: destructor called without Shutdown() first!");
        std::abort();
    }
    // Scenes their owners never destroyed.
    for (Scene* scene : scenes_) delete scene;
}

Scene* Renderer::CreateScene() {
    // The renderer owns the scene until DestroyScene, or until its own destructor deletes it.
    scenes_.push_back(new Scene());
    return scenes_.back();
}

void Renderer::DestroyScene(Scene* scene) {
    // Swap-with-last removal: the index does not advance after a swap, so the element moved in is
    // checked too; the order of scenes_ is not kept.
    for (size_t i = 0; i < scenes_.size();) {
        if (scenes_[i] == scene) {
            scenes_[i] = scenes_.back();
            scenes_.pop_back();
        } else {
            ++i;
        }
    }
    delete scene;
}

IScene3D* Renderer::CreateScene3D() {
    if (scene3DFactory_ == nullptr) {
        log::Error("Renderer::CreateScene3D: no 3D scene drawing is installed");
        return nullptr;
    }
    IScene3D* scene = scene3DFactory_->CreateScene3D();
    // A null scene from the factory is passed back to the caller but is never tracked.
    if (scene != nullptr) scenes3D_.push_back(scene);
    return scene;
}

void Renderer::DestroyScene3D(IScene3D* scene) {
    for (size_t i = 0; i < scenes3D_.size();) {
        if (scenes3D_[i] == scene) {
            scenes3D_[i] = scenes3D_.back();
            scenes3D_.pop_back();
        } else {
            ++i;
        }
    }
    if (scene != nullptr && scene3DFactory_ != nullptr) scene3DFactory_->DestroyScene3D(scene);
}

void Renderer::SetScene3DFactory(Scene3DFactory* factory) {
    if (factory == scene3DFactory_) return;
    while (!scenes3D_.empty()) DestroyScene3D(scenes3D_.back());
    scene3DFactory_ = factory;
}

// A null back end with withBackend set makes Init create the GL back end.
bool Renderer::InitWithBackend(text::FontManager* fontManager) { return Init(nullptr, true, fontManager); }

// The device part of Init is skipped, so every later call that goes through CheckBackend is
// refused.
bool Renderer::InitWithoutBackend(text::FontManager* fontManager) { return Init(nullptr, false, fontManager); }

bool Renderer::InitWithBackendObject(std::unique_ptr<RenderBackend> backend, text::FontManager* fontManager) {
    if (backend == nullptr) {
        log::Error("Renderer::Init: no render back end given");
        return false;
    }
    return Init(std::move(backend), true, fontManager);
}

bool Renderer::Init(std::unique_ptr<RenderBackend> backend, bool withBackend, text::FontManager* fontManager) {
    log::Info("======== Renderer init ========");
    // A second Init returns false and leaves the running state untouched.
    if (initialized_) {
        log::Error("Renderer::Init: already initialized");
        return false;
    }
    // Settings are loaded first because ApplyMemoryBudgets computes the budgets from them.
    GetRendererSettings().Load(EngineConfig::Get());
    fontManager_ = fontManager;
    if (withBackend) {
        backend_.reset();
        backend_ = backend != nullptr ? std::move(backend) : RenderBackendGL::Create();
        // When back-end creation fails, initialized_ stays false, so Shutdown will refuse to run.
        if (backend_ == nullptr) {
            return false;
        }
        // The managers get the back end before ApplyMemoryBudgets, which reads the device caps for
        // the maximum texture size.
        bufferManager_.SetBackend(backend_.get());
        imageManager_.SetBackend(backend_.get());
        imageManager_.SetUploadQueue(&imageUploadQueue_);
        ApplyMemoryBudgets(false);
        CreateDeviceObjects();
    }
    // Image animation is switched on by every successful Init, whatever it was set to before.
    imageAnimation_ = true;
    initialized_ = true;
    log::Info("Renderer initialized.");
    return true;
}

void Renderer::ApplyMemoryBudgets(bool afterReset) {
    // Refreshes the display info so the budgets follow the display in use now, after a device
    // reset as well.
    platform::UpdateDisplayInfo();
    budgets_ = ComputeMemoryBudgets(GetRendererSettings(), platform::GetDisplayInfo());
    meshManager_.SetBudget(static_cast<int32_t>(budgets_.meshBytes));
    const int32_t maxTextureSize = backend_->GetDeviceCaps().maxTextureSize;
    const auto textureBudget = static_cast<int32_t>(budgets_.textureBytes);
    if (afterReset) {
        imageManager_.Reset(maxTextureSize, textureBudget);
    } else {
        imageManager_.Init(maxTextureSize, textureBudget);
    }
}

void Renderer::CreateDeviceObjects() {
    // The table has logged the pipeline it could not make; draws that need it fail one by one.
    if (!pipelines_.CreatePipelines(*backend_)) {
        log::Error("Renderer::CreateDeviceObjects: the pipeline table is incomplete");
    }
    // Among the shared meshes is the unit quad that DrawSolidFill scales with its matrix.
    sharedMeshes_.Create(meshManager_);
}

void Renderer::ReleaseMeshesAndBuffers() {
    meshManager_.ReleaseAll();
    bufferManager_.ReleaseAll();
}

void Renderer::Shutdown() {
    log::Info("======== Renderer shutdown ========");
    if (!initialized_) {
        log::Error("Renderer::Shutdown: renderer is not initialized");
        return;
    }
    // Iterates over a copy, so a hook may add or remove hooks from inside its callback.
    for (RendererHook* hook : std::vector<RendererHook*>(hooks_)) hook->OnShutdown();
    // Work, models, image resources, materials and queued uploads go before the device objects
    // they refer to.
    workItems_.Reset();
    modelManager_.DestroyAll();
    imageResourceManager_.DestroyAll();
    materialManager_.Clear();
    imageUploadQueue_.Clear();
    // A renderer started without a back end has no device objects, so only the steps above apply.
    if (backend_ != nullptr) {
        sharedMeshes_.Release(meshManager_);
        // Contexts go first, then the retired framebuffers, pipelines, textures, meshes and
        // buffers.
        contexts_.clear();
        retiredFramebuffers_.FreeAll();
        pipelines_.ReleasePipelines();
        imageManager_.Shutdown();
        ReleaseMeshesAndBuffers();
        // The managers are detached before the back end is destroyed, so none keeps a pointer to
        // it.
        imageManager_.SetBackend(nullptr);
        imageManager_.SetUploadQueue(nullptr);
        bufferManager_.SetBackend(nullptr);
        backend_.reset();
    }
    initialized_ = false;
    log::Info("Renderer shutdown complete.");
}

bool Renderer::CheckBackend(const char* operation) const {
    if (backend_ == nullptr) {
        // For example, a call from BeginFrame logs "Renderer::BeginFrame: renderer has no render
        // back end".
        log::Error("Renderer::%s: renderer has no render back end", operation);
        return false;
    }
    return true;
}

// Short-circuits, so the back end is asked only when there is one.
bool Renderer::IsDeviceValid() { return CheckBackend("IsDeviceValid") && backend_->IsDeviceValid(); }

void Renderer::ResetDevice() {
    if (!CheckBackend("ResetDevice")) return;
    // Everything that refers to device objects lets go of them first...
    for (RendererHook* hook : std::vector<RendererHook*>(hooks_)) hook->OnReleaseDeviceObjects();
    modelManager_.ReleaseAllGPUResources();
    imageResourceManager_.NotifyDeviceLost();
    imageUploadQueue_.Clear();
    // The shared meshes are released before ReleaseMeshesAndBuffers empties the mesh and buffer
    // managers.
    sharedMeshes_.Release(meshManager_);
    for (auto& context : contexts_) {
        context->ReleaseGPUResources();
    }
    retiredFramebuffers_.FreeAll();  // nothing recorded on the lost device is replayed
    pipelines_.ReleasePipelines();
    imageManager_.ReleaseAllTextures();
    ReleaseMeshesAndBuffers();
    // ...then the back end takes the new device and everything is rebuilt in dependency order.
    backend_->ResetDevice();
    // With afterReset set, the image manager gets Reset rather than Init.
    ApplyMemoryBudgets(true);
    for (auto& context : contexts_) {
        // Each failure is logged where it happens; such a context draws nothing.
        static_cast<void>(context->RecreateGPUResources());
    }
    // Pipelines and shared meshes come after the contexts, and before the resources, materials and
    // models that draw with them.
    CreateDeviceObjects();
    imageResourceManager_.NotifyDeviceRestored();
    materialManager_.RestoreAll();
    modelManager_.RebuildAll();
    // Hooks are told last, when every renderer-owned object exists again.
    for (RendererHook* hook : std::vector<RendererHook*>(hooks_)) hook->OnRestoreDeviceObjects();
}

RenderContext* Renderer::CreateRenderContextNamed(const std::string& name, const Size2i& size,
                                                  uint8_t multisampleLevel) {
    // Without depth or stencil; for example, level 1 asks for 1 + 3 x 1 = 4 samples.
    RenderContextDesc desc;
    desc.multisampleLevel = multisampleLevel;
    desc.name = name;
    return CreateRenderContext(size, desc);
}

RenderContext* Renderer::CreateRenderContext(const Size2i& size, const RenderContextDesc& desc) {
    return AddRenderContext(nullptr, size, desc);
}

RenderContext* Renderer::CreateRenderContextFromDesc(WindowContextDesc desc) {
    if (desc.window == nullptr) {
        log::Error("Renderer::CreateRenderContextFromDesc: no window");
        return nullptr;
    }
    // The window's width and height become the context size.
    return AddRenderContext(desc.window, Size2i(desc.width, desc.height), desc.desc);
}

RenderContext* Renderer::AddRenderContext(platform::Window* window, const Size2i& size,
                                          const RenderContextDesc& desc) {
    if (!CheckBackend("CreateRenderContext")) return nullptr;
    auto context = std::make_unique<RenderContext>();
    // On failure the unique_ptr frees the half-built context, and it never joins the list.
    if (!context->CreateGPUResources(window, size, desc)) {
        return nullptr;
    }
    contexts_.push_back(std::move(context));
    // The pointer stays valid until DestroyRenderContext, because moving unique_ptrs inside the
    // vector leaves the objects where they are.
    return contexts_.back().get();
}

void Renderer::DestroyRenderContext(RenderContext* context) {
    auto found = std::find_if(contexts_.begin(), contexts_.end(),
                              [context](const std::unique_ptr<RenderContext>& held) { return held.get() == context; });
    // A pointer that is not in the list, null included, is ignored.
    if (found == contexts_.end()) return;
    std::unique_ptr<RenderContext> doomed = std::move(*found);
    *found = std::move(contexts_.back());
    contexts_.pop_back();
    // Another context's pass of this frame may have drawn this one's picture.
    RetireFramebuffer(doomed->TakeOffscreenFramebuffer());
}

void Renderer::RetireFramebuffer(std::unique_ptr<IFramebuffer> framebuffer) {
    // Kept until the back end reports the frame as completed; EndFrame frees them through
    // FreeUpTo.
    retiredFramebuffers_.Retire(std::move(framebuffer));
}

void Renderer::BeginFrame() {
    if (!CheckBackend("BeginFrame")) return;
    frameStartTime_ = Clock::NowMs();
    // Incremented before anything sees it, so the first frame is number 1.
    ++frameNumber_;
    imageManager_.SetFrameNumber(frameNumber_);
    imageUploadQueue_.SetFrameStartTime(frameStartTime_);
    backend_->BeginFrame(frameNumber_);
    bufferManager_.BeginFrame(frameNumber_);
    imageManager_.BeginFrame(frameNumber_);
    retiredFramebuffers_.SetFrame(frameNumber_);
    for (RendererHook* hook : std::vector<RendererHook*>(hooks_)) hook->OnBeginFrame(frameNumber_);
}

void Renderer::EndFrame() {
    if (!CheckBackend("EndFrame")) return;
    // Queued work runs before the uploads, so uploads it requests are handled in this frame.
    workItems_.Run();
    imageUploadQueue_.Process();
    // Mesh uploads stop after kMeshUploadBudgetMs; whatever is left waits for a later frame.
    meshManager_.ProcessUploads(kMeshUploadBudgetMs);
    meshManager_.ProcessEvictions();
    // Meshes, textures and framebuffers are freed only up to the frame the GPU has completed.
    meshManager_.FreeRetired(backend_->GetCompletedFrame());
    imageManager_.FreeRetired(backend_->GetCompletedFrame());
    retiredFramebuffers_.FreeUpTo(backend_->GetCompletedFrame());
    for (RendererHook* hook : std::vector<RendererHook*>(hooks_)) hook->OnEndFrame(frameNumber_);
    // Counts CPU time from BeginFrame up to here; the submission below is not included.
    lastFrameTime_ = Clock::NowMs() - frameStartTime_;
    backend_->EndFrame();
    // Each context is submitted in list order after the back end's EndFrame and before
    // SubmitFrame.
    for (auto& context : contexts_) {
        context->Submit();
    }
    backend_->SubmitFrame();
}

void Renderer::AddHook(RendererHook* hook) {
    // Null hooks and hooks already present are ignored.
    if (hook != nullptr && std::find(hooks_.begin(), hooks_.end(), hook) == hooks_.end()) hooks_.push_back(hook);
}

// Erase-remove idiom: a hook that is not in the list leaves it unchanged.
void Renderer::RemoveHook(RendererHook* hook) { hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hook), hooks_.end()); }

void Renderer::SubmitRenderPass(RenderContext& context) {
    RenderPass* pass = context.GetRenderPass();
    if (pass == nullptr || backend_ == nullptr) return;
    // An empty pass with no pending clear is not sent to the back end.
    if (pass->GetSize() > 0 || pass->HasPendingClear()) {
        backend_->ExecuteRenderPass(*pass);
    }
}

void Renderer::Clear(RenderPass& pass) { pass.Clear(ClearAll::kColor, ClearAll::kFlags, ClearAll::kStencil); }

void Renderer::DrawSolidFill(RenderPass& pass, const float matrix[16], const Color& color,
                             const PipelineStateBlock& state) {
    RenderPipelineState* pipeline = pipelines_.GetPipeline(PipelineIndex::SolidFill);
    // Without the pipeline (its creation was logged), the fill is dropped with no further message.
    if (pipeline == nullptr) return;
    const SolidFillBlock block{.color = {color.r, color.g, color.b, color.a}, .alpha = 1.0f, .pad = {}};
    pass.SetPipeline(pipeline, state);
    // The matrix takes the size of MvpVertexBlock::mvpMatrix; the colour block follows it.
    pass.SetUniforms(matrix, sizeof(MvpVertexBlock::mvpMatrix), &block, sizeof(block));
    sharedMeshes_.Draw(pass, SharedMeshKind::UnitQuad);
}

RenderBackend* GetRenderBackend() { return Renderer::Get().GetBackend(); }
// These reach the private managers through friendship, and the first call builds the singleton.
ImageManager& GetImageManager() { return Renderer::Get().imageManager_; }
ImageUploadQueue& GetStreamingImageManager() { return Renderer::Get().imageUploadQueue_; }
RenderPipelineManager& GetPipelineTable() { return Renderer::Get().pipelines_; }
BufferManager& GetBufferManager() { return Renderer::Get().bufferManager_; }
MeshManager& GetMeshManager() { return Renderer::Get().meshManager_; }
ModelManager& GetModelManager() { return Renderer::Get().modelManager_; }
MaterialManager& GetMaterialManager() { return Renderer::Get().materialManager_; }
ImageResourceManager& GetImageResourceManager() { return *Renderer::Get().GetImageResourceManager(); }

}  // namespace talvo::render
