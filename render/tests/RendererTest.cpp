// The renderer's lifecycle, frame cycle and render contexts on the recording back end: what reaches
// the back end, in which order, and with which messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <glm/geometric.hpp>

#include "foundation/config/EngineConfig.h"
#include "foundation/log/LogCapture.h"
#include "platform/GLDevice.h"
#include "platform/Window.h"
#include "foundation/types/HueColor.h"
#include "render/recording/RecordingBackend.h"
#include "render/backend/StandardMeshes.h"
#include "render/core/Renderer.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {
namespace {

using log::LogLevel;

// A window whose surface can be refused.
class FakeWindow final : public platform::Window {
public:
    // The window's reported size follows whatever drawable size the last CreateSurface or
    // SetDrawableSize set.
    glm::vec2 GetSize() const override { return {float(drawable.width), float(drawable.height)}; }
    float GetScaleFactor() const override { return 1.0f; }
    // Every attempt is counted and its swap interval kept, refused ones included, so tests can
    // check what the renderer asked for.
    bool CreateSurface(const Size2i& size, int32_t swapInterval) override {
        ++surfacesMade;
        lastSwapInterval = swapInterval;
        // A refusal leaves the drawable size as it was.
        if (refuseSurface) return false;
        drawable = size;
        return true;
    }
    // A release zeroes the drawable, so the window reports an empty size until a surface is made
    // again.
    void ReleaseSurface() override {
        ++surfacesReleased;
        drawable = Size2i();
    }
    Size2i GetDrawableSize() const override { return drawable; }
    bool SetDrawableSize(const Size2i& size) override {
        drawable = size;
        return true;
    }
    void Present() override { ++presents; }

    // These public fields are the switch and the counters that the tests set and read.
    Size2i drawable;
    bool refuseSurface = false;
    int32_t surfacesMade = 0;
    int32_t surfacesReleased = 0;
    int32_t lastSwapInterval = 0;
    int32_t presents = 0;
};

// A work item that counts slices and always reports itself finished; the tests expect exactly one
// slice from the EndFrame that follows the Enqueue.
class CountingItem final : public IWorkItem {
public:
    void DoWork(int32_t) override { ++slices; }
    bool IsFinished(int32_t) override { return true; }
    int32_t slices = 0;
};

// Notes what of the renderer exists when a device reset reaches it.
class ResetWitness final : public RenderModelBase<RenderModel> {
public:
    // The journal is held by reference and is written to even in the destructor, so it must
    // outlive the model, e.g. until the Shutdown that destroys it.
    explicit ResetWitness(std::vector<std::string>& journal) : RenderModelBase(ModelKind::Shape), journal_(journal) {}
    ~ResetWitness() override { journal_.push_back("destroyed"); }
    void GetBounds(TBounds2D<float>& bounds) const override { bounds = TBounds2D<float>(0.0f, 1.0f); }
    bool IsLoading() const override { return false; }
    bool IsLoaded() const override { return true; }
    bool HasFailed() const override { return false; }
    // Releasing and rebuilding both record the state at that moment, so the journal shows whether
    // shared objects were present when the reset reached the model.
    void ReleaseGPUResources() override { journal_.push_back(std::string("release, quads ") + State()); }
    void Rebuild() override { journal_.push_back(std::string("rebuild, quads ") + State()); }

private:
    // "ready" only when the unit quad mesh, the SolidFill pipeline and the texture cache all exist
    // together; any one missing gives "missing".
    static const char* State() {
        Renderer& renderer = Renderer::Get();
        const bool ready = renderer.GetSharedMeshes().Has(SharedMeshKind::UnitQuad) &&
                           GetPipelineTable().GetPipeline(PipelineIndex::SolidFill) != nullptr &&
                           GetImageManager().GetTextureCache() != nullptr;
        return ready ? "ready" : "missing";
    }
    std::vector<std::string>& journal_;
};

// Fixture for the process-wide renderer; the global config and settings are wiped on both sides of
// every test because one test's values would otherwise carry into the next.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineConfig::Get().Clear();
        GetRendererSettings() = RendererSettings{};
    }
    void TearDown() override {
        // Shutdown is skipped when the renderer is not initialised, because calling it then logs
        // an error.
        if (renderer.IsInitialized()) renderer.Shutdown();
        EngineConfig::Get().Clear();
        GetRendererSettings() = RendererSettings{};
    }

    // Starts the process-wide renderer on a recording back end and returns that back end.
    RecordingBackend& Start() {
        auto owned = std::make_unique<RecordingBackend>();
        // The raw pointer is taken before ownership moves into the renderer; the returned
        // reference is valid only until Shutdown drops the back end.
        RecordingBackend* backend = owned.get();
        EXPECT_TRUE(renderer.InitWithBackendObject(std::move(owned), nullptr));
        return *backend;
    }

    Renderer& renderer = Renderer::Get();
};

TEST_F(RendererTest, InitAndShutdownPairWithTheirBannersAndRefuseMisuse) {
    log::LogCapture capture;
    RecordingBackend& backend = Start();
    EXPECT_EQ(capture.Messages(LogLevel::Info),
              (std::vector<std::string>{"======== Renderer init ========", "Renderer initialized."}));
    EXPECT_TRUE(renderer.IsImageAnimationEnabled());

    // A second Init leaves the first one intact.
    capture.Clear();
    // A second Init fails, logs one error, and keeps the first back end and its pipelines.
    EXPECT_FALSE(renderer.InitWithoutBackend(nullptr));
    EXPECT_EQ(capture.Messages(LogLevel::Error), (std::vector<std::string>{"Renderer::Init: already initialized"}));
    EXPECT_EQ(renderer.GetBackend(), &backend);
    EXPECT_NE(GetPipelineTable().GetPipeline(PipelineIndex::GaussianBlur), nullptr);

    capture.Clear();
    // The second Shutdown still prints the banner, then logs that the renderer is not initialised,
    // so the Info log shows the banner twice but the completion line once.
    renderer.Shutdown();
    renderer.Shutdown();
    EXPECT_EQ(capture.Messages(LogLevel::Info),
              (std::vector<std::string>{"======== Renderer shutdown ========", "Renderer shutdown complete.",
                                        "======== Renderer shutdown ========"}));
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              (std::vector<std::string>{"Renderer::Shutdown: renderer is not initialized"}));
    EXPECT_EQ(renderer.GetBackend(), nullptr);
    // Shutdown releases the pipeline table along with the back end.
    EXPECT_EQ(GetPipelineTable().GetPipeline(PipelineIndex::Texture2D), nullptr);

    // The cycle repeats.
    Start();
    EXPECT_TRUE(renderer.IsInitialized());
}

TEST_F(RendererTest, InitFailsWhenNoBackEndCanBeMade) {
    ASSERT_FALSE(platform::GLDevice::Get().IsInitialized());
    log::LogCapture capture;
    // No GL device was initialised, so building the OpenGL back end fails, and Init fails with it
    // and leaves no back end behind.
    EXPECT_FALSE(renderer.InitWithBackend(nullptr));
    EXPECT_FALSE(renderer.IsInitialized());
    EXPECT_EQ(renderer.GetBackend(), nullptr);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "RenderBackendGL::Init: no OpenGL context"));
    EXPECT_FALSE(capture.Contains(LogLevel::Info, "Renderer initialized."));
}

TEST_F(RendererTest, InitReadsTheSettingsAndAppliesTheBudgets) {
    ASSERT_TRUE(EngineConfig::Get().LoadString(
        R"({"core.renderer.video_memory_size": 1000, "core.renderer.swapinterval": 0})"));
    Start();
    EXPECT_EQ(GetRendererSettings().swapInterval, 0);
    // 1000 MB is within the 512 to 2048 limits, so the mesh budget is a quarter (250 MB) and the
    // texture budget half (500 MB).
    EXPECT_EQ(renderer.GetMemoryBudgets().meshBytes, 250u << 20);
    EXPECT_EQ(GetMeshManager().GetBudget(), 250 << 20);
    EXPECT_EQ(renderer.GetMemoryBudgets().textureBytes, 500u << 20);
    ASSERT_NE(GetImageManager().GetTextureCache(), nullptr);
    EXPECT_EQ(GetImageManager().GetMaxTextureSize(), 4096);
    renderer.Shutdown();

    // Read again at the next Init: a key now missing keeps its value, a changed one takes effect.
    ASSERT_TRUE(EngineConfig::Get().LoadString(R"({"core.renderer.video_memory_size": 4000})"));
    Start();
    EXPECT_EQ(GetRendererSettings().swapInterval, 0);
    // 4000 MB is above the 2048 ceiling, and half of 2048 gives 1024 MB for textures.
    EXPECT_EQ(renderer.GetMemoryBudgets().textureBytes, 1024u << 20);
}

TEST_F(RendererTest, WithoutABackEndTheDeviceCallsAreRefused) {
    // The renderer is initialised but has no back end, so each device call below logs one error
    // and does nothing.
    ASSERT_TRUE(renderer.InitWithoutBackend(nullptr));
    const int32_t frame = renderer.GetFrameNumber();
    log::LogCapture capture;
    renderer.BeginFrame();
    renderer.EndFrame();
    EXPECT_EQ(renderer.CreateRenderContext(Size2i(4, 4), RenderContextDesc()), nullptr);
    // A refused BeginFrame leaves the frame count where it was.
    EXPECT_EQ(renderer.GetFrameNumber(), frame);
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              (std::vector<std::string>{"Renderer::BeginFrame: renderer has no render back end",
                                        "Renderer::EndFrame: renderer has no render back end",
                                        "Renderer::CreateRenderContext: renderer has no render back end"}));
}

TEST_F(RendererTest, ContextsKeepTheirListOrderUntilOneIsDestroyed) {
    Start();
    RenderContext* first = renderer.CreateRenderContextNamed("first", Size2i(8, 8), 1);
    // Contexts can be created from a name and flag word, or from a full descriptor.
    RenderContext* second = renderer.CreateRenderContext(Size2i(8, 8), RenderContextDesc("second", 2));
    RenderContext* third = renderer.CreateRenderContext(Size2i(8, 8), RenderContextDesc("third", 3));
    ASSERT_TRUE(first && second && third);
    EXPECT_FALSE(first->GetDesc().depth);
    EXPECT_FALSE(first->GetDesc().stencil);
    EXPECT_EQ(first->GetDesc().GetSampleCount(), 4);

    // Destroying a context the renderer does not hold, or null, is ignored and leaves the list
    // unchanged.
    RenderContext stranger;
    renderer.DestroyRenderContext(&stranger);
    renderer.DestroyRenderContext(nullptr);
    ASSERT_EQ(renderer.GetRenderContexts().size(), 3u);

    // Removing the first context moves the last one into its slot, so the order becomes third,
    // second.
    renderer.DestroyRenderContext(first);
    ASSERT_EQ(renderer.GetRenderContexts().size(), 2u);
    EXPECT_EQ(renderer.GetRenderContexts()[0].get(), third);
    EXPECT_EQ(renderer.GetRenderContexts()[1].get(), second);
}

TEST_F(RendererTest, DescriptorFlagWords) {
    struct Case {
        uint32_t flags;
        bool depth, stencil;
        int32_t samples;
    };
    // Bit 0 of the flag word gives a stencil buffer and 4 samples; bit 1 gives depth and stencil;
    // value 3 gives all three.
    for (const Case& c : {Case{0, false, false, 1}, Case{1, false, true, 4}, Case{2, true, true, 1},
                          Case{3, true, true, 4}}) {
        const RenderContextDesc desc("d", c.flags);
        EXPECT_EQ(desc.depth, c.depth) << c.flags;
        EXPECT_EQ(desc.stencil, c.stencil) << c.flags;
        EXPECT_EQ(desc.GetSampleCount(), c.samples) << c.flags;
    }
}

TEST_F(RendererTest, WindowContextsUseTheWindowSurface) {
    ASSERT_TRUE(EngineConfig::Get().LoadString(R"({"core.renderer.swapinterval": 2})"));
    Start();
    FakeWindow window;
    // The size given in the descriptor (64 x 32) becomes the surface size passed to CreateSurface.
    WindowContextDesc desc{&window, 64, 32, RenderContextDesc()};
    RenderContext* context = renderer.CreateRenderContextFromDesc(desc);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(window.lastSwapInterval, 2);
    EXPECT_EQ(context->GetSize(), Size2i(64, 32));
    // A window context draws to the window surface and has no colour texture of its own.
    EXPECT_EQ(context->GetColorTexture(), nullptr);
    // Resizing is forwarded to the window's drawable size.
    context->SetSize(Size2i(100, 50));
    EXPECT_EQ(window.drawable, Size2i(100, 50));
    EXPECT_EQ(context->GetSize(), Size2i(100, 50));
    context->Present();
    EXPECT_EQ(window.presents, 1);

    // A refused surface leaves no context behind.
    log::LogCapture capture;
    FakeWindow refusing;
    refusing.refuseSurface = true;
    // A refused surface logs the swap-chain error and adds nothing to the context list, which
    // still holds one context.
    EXPECT_EQ(renderer.CreateRenderContextFromDesc(WindowContextDesc{&refusing, 8, 8, RenderContextDesc()}), nullptr);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "RenderContext::CreateGPUResources: failed to create swap chain"));
    EXPECT_EQ(renderer.GetRenderContexts().size(), 1u);

    renderer.DestroyRenderContext(context);
    // Destroying the context releases its window surface exactly once.
    EXPECT_EQ(window.surfacesReleased, 1);
}

TEST_F(RendererTest, FramesCountFromOneAndSubmitOnlyPassesWithWork) {
    {
        // A local renderer separate from the singleton starts its count at 0, and the first
        // BeginFrame makes it 1.
        Renderer fresh;
        EXPECT_EQ(fresh.GetFrameNumber(), 0);
        ASSERT_TRUE(fresh.InitWithBackendObject(std::make_unique<RecordingBackend>(), nullptr));
        fresh.BeginFrame();
        EXPECT_EQ(fresh.GetFrameNumber(), 1);
        // It is shut down before leaving scope, since destroying an initialised renderer aborts
        // (see the death test).
        fresh.Shutdown();
        fresh.BeginFrame();  // refused: the count is never reset, nor moved without a back end
        EXPECT_EQ(fresh.GetFrameNumber(), 1);
    }
    RecordingBackend& backend = Start();
    const int32_t frame = renderer.GetFrameNumber();
    RenderContext* idle = renderer.CreateRenderContextNamed("idle", Size2i(4, 4), 0);
    RenderContext* cleared = renderer.CreateRenderContextNamed("cleared", Size2i(4, 4), 0);
    RenderContext* drawn = renderer.CreateRenderContextNamed("drawn", Size2i(4, 4), 0);

    renderer.BeginFrame();
    EXPECT_EQ(renderer.GetFrameNumber(), frame + 1);
    // The back end's frame tracker moves in step with the renderer's frame number.
    EXPECT_EQ(backend.GetFrameTracker().GetCurrentFrame(), frame + 1);
    cleared->Clear();
    drawn->FillRectOpaque(0, 0, 2, 2, Color(1, 0, 0));
    renderer.EndFrame();

    // Passes run in list order; the idle context costs nothing.
    std::vector<IFramebuffer*> passes;
    std::vector<records::ClearBlock> clears;
    for (const RecordedCall& call : backend.GetCalls()) {
        if (call.kind == CallKind::BeginPass) passes.push_back(call.framebuffer);
        if (call.kind == CallKind::Clear) clears.push_back(call.clear);
    }
    // Only contexts with recorded work begin a pass, in creation order, so the idle context issues
    // no calls at all.
    EXPECT_EQ(passes, (std::vector<IFramebuffer*>{cleared->GetFramebuffer(), drawn->GetFramebuffer()}));
    ASSERT_EQ(clears.size(), 1u);
    // A Clear wipes colour, depth and stencil together, with a colour alpha of 0, i.e.
    // transparent.
    EXPECT_EQ(clears[0].flags, ClearFlag::Color | ClearFlag::Depth | ClearFlag::Stencil);
    EXPECT_EQ(clears[0].color[3], 0.0f);
    EXPECT_EQ(backend.CountCalls(CallKind::Draw), 1u);
    (void)idle;

    // A pass is emptied by its execution: the next frame submits nothing.
    backend.ClearCalls();
    renderer.BeginFrame();
    renderer.EndFrame();
    EXPECT_TRUE(backend.GetCalls().empty());
    // The empty frame still advances the count by one.
    EXPECT_EQ(renderer.GetFrameNumber(), frame + 2);
}

TEST_F(RendererTest, EndFrameRunsWorkItemsAndMeasuresTheFrame) {
    Start();
    CountingItem item;
    renderer.BeginFrame();
    renderer.GetWorkItemScheduler().Enqueue(&item, 0);
    // The 5 ms sleep between BeginFrame and EndFrame sets a lower bound on the measured frame
    // time, which is read in milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    renderer.EndFrame();
    EXPECT_EQ(item.slices, 1);
    EXPECT_GE(renderer.GetLastFrameTime(), 5.0);

    // Shutdown forgets queued work: the item is not called after it.
    renderer.GetWorkItemScheduler().Enqueue(&item, 1);
    // The item queued at 571 is dropped by Shutdown, so later frames never run it and the count
    // stays at 1.
    renderer.Shutdown();
    Start();
    renderer.BeginFrame();
    renderer.EndFrame();
    EXPECT_EQ(item.slices, 1);
}

// Notes every hook call with the frame number it came with.
class JournalHook final : public RendererHook {
public:
    // Each frame event records the number the renderer passed to the hook.
    void OnBeginFrame(int32_t frame) override { journal.push_back("begin " + std::to_string(frame)); }
    void OnEndFrame(int32_t frame) override { journal.push_back("end " + std::to_string(frame)); }
    void OnReleaseDeviceObjects() override { journal.push_back("release"); }
    void OnRestoreDeviceObjects() override { journal.push_back("restore"); }
    void OnShutdown() override { journal.push_back("shutdown"); }
    std::vector<std::string> journal;
};

TEST_F(RendererTest, HooksFollowTheFrameCycleResetsAndShutdownUntilRemoved) {
    Start();
    JournalHook hook;
    JournalHook removed;
    renderer.AddHook(&hook);
    // The duplicate AddHook is ignored, so each event appears once in the journal.
    renderer.AddHook(&hook);  // once only
    renderer.AddHook(&removed);
    renderer.RemoveHook(&removed);
    // Frame numbers are never reset, so earlier tests in the same process move them on.
    const std::string first = std::to_string(renderer.GetFrameNumber() + 1);
    const std::string second = std::to_string(renderer.GetFrameNumber() + 2);
    renderer.BeginFrame();
    renderer.EndFrame();
    // ResetDevice on a valid device still sends release and then restore to the hooks, between the
    // two frames.
    renderer.ResetDevice();
    renderer.BeginFrame();
    renderer.EndFrame();
    renderer.Shutdown();
    // The hook is removed only after Shutdown, so "shutdown" is the last entry.
    renderer.RemoveHook(&hook);
    EXPECT_EQ(hook.journal, (std::vector<std::string>{"begin " + first, "end " + first, "release", "restore",
                                                      "begin " + second, "end " + second, "shutdown"}));
    EXPECT_TRUE(removed.journal.empty());
}

TEST_F(RendererTest, DeviceResetRebuildsEverythingAndKeepsOrderAndFrames) {
    RecordingBackend& backend = Start();
    FakeWindow window;
    RenderContext* offscreen = renderer.CreateRenderContextNamed("a", Size2i(16, 8), 0);
    RenderContext* onWindow = renderer.CreateRenderContextFromDesc(WindowContextDesc{&window, 20, 10, {}});
    ASSERT_TRUE(offscreen && onWindow);
    renderer.BeginFrame();
    renderer.EndFrame();
    const int32_t frame = renderer.GetFrameNumber();
    // The old framebuffer and pipeline pointers are kept only for comparison; after the reset they
    // are never used.
    const IFramebuffer* oldFramebuffer = offscreen->GetFramebuffer();
    RenderPipelineState* oldPipeline = GetPipelineTable().GetPipeline(PipelineIndex::SolidFill);

    std::vector<std::string> journal;
    GetModelManager().Create<ResetWitness>(journal);
    // One RGBA8 texel, used to give the image manager one resource that must survive the reset.
    const uint32_t pixel = 0xFF00FF00u;
    ASSERT_NE(GetImageResourceManager().CreateDataImage("pixel", &pixel, 1, 1, TextureFormat::RGBA8, false), nullptr);
    const int32_t material = GetMaterialManager().CreateDashedLineMaterial({4.0f, 2.0f}, true);

    // The recording back end reports the device as lost until the reset.
    backend.SetDeviceValid(false);
    EXPECT_FALSE(renderer.IsDeviceValid());
    renderer.ResetDevice();
    // Models let go while everything still exists and rebuild once everything is back.
    EXPECT_EQ(journal, (std::vector<std::string>{"release, quads ready", "rebuild, quads ready"}));
    // The reset keeps every model, image resource and material; only their device objects are
    // rebuilt.
    EXPECT_EQ(GetModelManager().GetModelCount(), 1u);
    EXPECT_EQ(GetImageResourceManager().GetResourceCount(), 1u);
    EXPECT_NE(GetMaterialManager().GetMaterial(material), nullptr);
    EXPECT_TRUE(renderer.IsDeviceValid());
    EXPECT_EQ(backend.GetResetCount(), 1);
    EXPECT_EQ(renderer.GetFrameNumber(), frame);
    ASSERT_EQ(renderer.GetRenderContexts().size(), 2u);
    EXPECT_EQ(renderer.GetRenderContexts()[0].get(), offscreen);
    EXPECT_EQ(renderer.GetRenderContexts()[1].get(), onWindow);
    EXPECT_NE(offscreen->GetFramebuffer(), nullptr);
    // The offscreen context gets a new framebuffer of the same size.
    EXPECT_NE(offscreen->GetFramebuffer(), oldFramebuffer);
    EXPECT_EQ(offscreen->GetSize(), Size2i(16, 8));
    EXPECT_EQ(window.surfacesReleased, 1);
    // The window context released its surface once and made it again, two creations in all.
    EXPECT_EQ(window.surfacesMade, 2);
    EXPECT_NE(GetPipelineTable().GetPipeline(PipelineIndex::SolidFill), nullptr);
    EXPECT_NE(GetPipelineTable().GetPipeline(PipelineIndex::SolidFill), oldPipeline);
    EXPECT_TRUE(renderer.GetSharedMeshes().Has(SharedMeshKind::UnitQuad));

    // The rebuilt contexts draw.
    backend.ClearCalls();
    renderer.BeginFrame();
    offscreen->FillRectOpaque(0, 0, 1, 1, Color(0, 1, 0));
    renderer.EndFrame();
    EXPECT_EQ(backend.CountCalls(CallKind::Draw), 1u);
    renderer.DestroyRenderContext(onWindow);  // before its window goes

    renderer.Shutdown();  // destroys the models their owners still hold
    // Shutdown destroys the witness, which writes "destroyed" to the still-live journal, and
    // empties the model, image and material managers.
    EXPECT_EQ(journal.back(), "destroyed");
    EXPECT_EQ(GetModelManager().GetModelCount(), 0u);
    EXPECT_EQ(GetImageResourceManager().GetResourceCount(), 0u);
    EXPECT_EQ(GetMaterialManager().GetMaterialCount(), 0u);
}

TEST_F(RendererTest, FramePagesAndReleasedMeshesWaitForTheGPU) {
    RecordingBackend& backend = Start();
    BufferManager& buffers = GetBufferManager();
    MeshManager& meshes = GetMeshManager();
    const MeshData quad = BuildUnitQuad(0, 1);
    std::vector<const BufferObject*> pages;
    // The page a frame's vertex bytes go to.
    auto writePage = [&] {
        const uint8_t byte = 0;
        const FrameAllocation* allocation = buffers.FrameAlloc(BufferKind::Vertex, &byte, 1);
        pages.push_back(allocation != nullptr ? allocation->buffer : nullptr);
    };
    auto frame = [&] {
        renderer.BeginFrame();
        writePage();
        renderer.EndFrame();
    };

    renderer.BeginFrame();
    GpuMesh* mesh = meshes.CreateMesh(quad, nullptr, 0);
    // The mesh is released in the frame that created it, so it goes to the retired list rather
    // than being freed.
    meshes.Release(mesh);  // drawn this frame, then given up
    writePage();
    renderer.EndFrame();
    // While the GPU lags, every frame writes a page of its own and the mesh's memory stays.
    frame();
    frame();
    EXPECT_EQ(meshes.GetRetiredCount(), 1u);
    ASSERT_EQ(pages.size(), 3u);
    // No fence has signalled yet, so each of the three frames writes to a page of its own.
    EXPECT_NE(pages[0], pages[1]);
    EXPECT_NE(pages[1], pages[2]);
    EXPECT_NE(pages[0], pages[2]);

    // The GPU finishes what was issued: frames fenced so far are reported at the next end of
    // frame, and only then are their page and the mesh taken back.
    backend.SignalFences();
    frame();
    // The frame right after the signal still cannot reuse page 0, because the completion is
    // reported only at that frame's end.
    EXPECT_NE(pages[3], pages[0]);
    frame();
    // From the next frame on, page 0 is free again and reused, and the retired mesh is gone.
    EXPECT_EQ(pages[4], pages[0]);
    EXPECT_EQ(meshes.GetRetiredCount(), 0u);
}

// An image drawn early in a frame and evicted by a later upload of the same frame is replayed at the
// end of the frame: its texture must still be there, and it goes only once the GPU is done.
TEST_F(RendererTest, EvictedTexturesWaitForTheGPU) {
    RecordingBackend& backend = Start();
    ImageManager& images = GetImageManager();
    // Each 500 x 200 RGBA8 texture takes 400,000 bytes, so two fit within 1,000,000 and a third
    // forces an eviction.
    images.Init(4096, 1'000'000);  // room for two 500 x 200 textures
    RenderContext* target = renderer.CreateRenderContextNamed("target", Size2i(8), 0);
    auto makeImage = [&](const char* name, uint8_t value) {
        Image* image = images.CreateImage(name, true, TextureFormat::RGBA8, TextureWrap::Clamp,
                                          TextureFilter::Linear, ImageFlag::None);
        EXPECT_TRUE(image->Create(500, 200, TextureFormat::RGBA8));
        EXPECT_TRUE(image->Upload(std::vector<uint8_t>(400'000, value).data()));
        return image;
    };
    auto frame = [&] {
        renderer.BeginFrame();
        renderer.EndFrame();
    };

    renderer.BeginFrame();
    Image* first = makeImage("first", 0x5A);
    // The texture pointer is taken before eviction so the end-of-frame binds can be matched
    // against it.
    auto* drawn = static_cast<RecordingTexture*>(first->GetTexture());
    target->DrawImage(*first, 0, 0, 8, 8, Cxform());
    makeImage("second", 1);
    makeImage("third", 2);  // evicts the first
    EXPECT_FALSE(first->IsLoaded());
    // Calls are cleared here so the count below sees only what EndFrame replays.
    backend.ClearCalls();
    renderer.EndFrame();
    const auto binds = std::count_if(backend.GetCalls().begin(), backend.GetCalls().end(), [&](const RecordedCall& call) {
        return call.kind == CallKind::BindTexture && call.texture == drawn;
    });
    EXPECT_EQ(binds, 1);
    // The evicted texture still holds the first image's bytes when it is replayed.
    EXPECT_EQ(drawn->GetPixels(), std::vector<uint8_t>(400'000, 0x5A));
    EXPECT_EQ(images.GetRetiredTextures().GetCount(), 1u);

    // One frame without a signal keeps the texture retired.
    frame();
    EXPECT_EQ(images.GetRetiredTextures().GetCount(), 1u);  // the GPU has not finished
    backend.SignalFences();
    frame();
    // Two frames after the signal, the completion has been reported and the texture freed.
    frame();
    EXPECT_EQ(images.GetRetiredTextures().GetCount(), 0u);
}

// A texture drawn early in a frame and given up later in the same frame (an image made again at
// another size, as a video does when its size changes; a context resized or destroyed) is replayed at
// the end of the frame: it must still be there, and it goes only once the GPU is done.
TEST_F(RendererTest, TexturesGivenUpAfterBeingDrawnWaitForTheGPU) {
    enum class Road { ImageMadeAgain, ContextResized, ContextDestroyed };
    // Each road begins with Start and ends with Shutdown, because Start expects a fresh Init to
    // succeed.
    for (const Road road : {Road::ImageMadeAgain, Road::ContextResized, Road::ContextDestroyed}) {
        SCOPED_TRACE(static_cast<int>(road));
        RecordingBackend& backend = Start();
        ImageManager& images = GetImageManager();
        RenderContext* target = renderer.CreateRenderContextNamed("target", Size2i(8), 0);
        RenderContext* source = renderer.CreateRenderContextNamed("source", Size2i(4), 0);
        Image* image = images.CreateImage("own", false, TextureFormat::RGBA8, TextureWrap::Clamp, TextureFilter::Linear, ImageFlag::None);
        ASSERT_TRUE(image->Create(4, 4, TextureFormat::RGBA8));
        // Resized or destroyed contexts retire a framebuffer rather than an image texture, so both
        // counts are summed.
        auto retired = [&] { return images.GetRetiredTextures().GetCount() + renderer.GetRetiredFramebufferCount(); };

        renderer.BeginFrame();
        // The image road draws the image; the two context roads draw the source context as an
        // image.
        IRenderImage& drawnImage = road == Road::ImageMadeAgain ? static_cast<IRenderImage&>(*image) : *source;
        auto* drawn = static_cast<RecordingTexture*>(drawnImage.GetTexture());
        ASSERT_NE(drawn, nullptr);
        target->DrawImage(drawnImage, 0, 0, 8, 8, Cxform());
        switch (road) {
            // Making the image again at 6 x 6 retires the 4 x 4 texture that was already drawn.
            case Road::ImageMadeAgain: ASSERT_TRUE(image->Create(6, 6, TextureFormat::RGBA8)); break;
            case Road::ContextResized: source->SetSize(Size2i(6)); break;
            case Road::ContextDestroyed: renderer.DestroyRenderContext(source); break;
        }
        // In every road exactly one object is retired before the frame ends.
        EXPECT_EQ(retired(), 1u);
        backend.ClearCalls();
        renderer.EndFrame();
        const auto binds = std::count_if(backend.GetCalls().begin(), backend.GetCalls().end(), [&](const RecordedCall& call) {
            return call.kind == CallKind::BindTexture && call.texture == drawn;
        });
        EXPECT_EQ(binds, 1);
        // The replayed texture still reports its old 4 x 4 size.
        EXPECT_EQ(drawn->GetWidth(), 4);  // still alive after the replay

        renderer.BeginFrame();
        renderer.EndFrame();
        EXPECT_EQ(retired(), 1u);  // the GPU has not finished
        backend.SignalFences();
        for (int i = 0; i < 2; ++i) {
            renderer.BeginFrame();
            renderer.EndFrame();
        }
        EXPECT_EQ(retired(), 0u);
        // The image is removed before Shutdown ends this iteration.
        images.RemoveImage(image);
        renderer.Shutdown();
    }
}

TEST_F(RendererTest, DebugLinesAreDrawnFromFrameMemoryAndForgotten) {
    RecordingBackend& backend = Start();
    RenderContext* context = renderer.CreateRenderContextNamed("lines", Size2i(20, 10), 0);
    renderer.BeginFrame();
    context->AddDebugLine({0, 0}, {10, 5}, Color(1, 0, 0, 0.5f));
    context->AddDebugLine({1, 1}, {2, 2}, Color(0, 1, 0));
    context->FlushDebugLines();
    // The second flush has no lines left, so it only sets the viewport again, which makes two
    // full-size viewports in all.
    context->FlushDebugLines();  // nothing queued: the viewport only
    renderer.EndFrame();
    std::vector<RecordedCall> draws;
    size_t viewports = 0;
    BlendFactorCode sourceFactor = BlendFactorCode::Zero;
    for (const RecordedCall& call : backend.GetCalls()) {
        if (call.kind == CallKind::Draw) draws.push_back(call);
        // Only viewports covering the whole 20 x 10 context are counted.
        if (call.kind == CallKind::SetViewport && call.rect == Rect2i(0, 0, 20, 10)) ++viewports;
        if (call.kind == CallKind::ApplyBlendState) sourceFactor = call.state.srcBlend;
    }
    EXPECT_EQ(sourceFactor, BlendFactorCode::SrcAlpha);  // line colours are straight
    EXPECT_EQ(viewports, 2u);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].draw.primitive, PrimitiveKind::Lines);
    EXPECT_FALSE(draws[0].draw.indexed);
    // Two lines drawn as one non-indexed batch give 4 vertices, two endpoints each.
    EXPECT_EQ(draws[0].draw.count, 4);
}

TEST_F(RendererTest, RectangleMatrixAndTextureMatrices) {
    // At content scale 2 a 200 x 100 framebuffer is covered by the rectangle (0, 0, 100, 50).
    float m[16];
    // The rectangle is given in content units; at scale 2, 100 x 50 becomes 200 x 100 pixels, the
    // whole framebuffer.
    RenderContext::RectMatrix(0, 0, 100, 50, 2.0f, Size2i(200, 100), m);
    // Column-major: x uses entries 0, 4 and 12, and y uses entries 1, 5 and 13.
    auto apply = [&](float a, float b) { return glm::vec2(m[0] * a + m[4] * b + m[12], m[1] * a + m[5] * b + m[13]); };
    EXPECT_EQ(apply(0, 0), glm::vec2(-1, 1));
    // The unit square's (1, 1) corner maps to clip (1, -1), so y runs downward across the
    // framebuffer.
    EXPECT_EQ(apply(1, 1), glm::vec2(1, -1));
    EXPECT_EQ(m[10], -2.0f);
    EXPECT_EQ(m[14], -1.0f);
    EXPECT_EQ(m[15], 1.0f);

    // The UV rectangle is origin then size: u from 0.25 over 0.5, and v from 0.5 over 0.25, as the
    // Upright row shows.
    const UVRect uv{0.25f, 0.5f, 0.5f, 0.25f};
    struct Case {
        ImageOrientation orientation;
        glm::vec2 at00, at10;  // texcoords of unit-square corners (0, 0) and (1, 0)
    };
    const Case cases[] = {
        {ImageOrientation::Upright, {0.25f, 0.5f}, {0.75f, 0.5f}},
        {ImageOrientation::Quarter, {0.5f, 0.75f}, {0.5f, 0.25f}},
        {ImageOrientation::Half, {0.75f, 0.5f}, {0.25f, 0.5f}},
        {ImageOrientation::ThreeQuarters, {0.5f, 0.25f}, {0.5f, 0.75f}},
        {static_cast<ImageOrientation>(7), {0.0f, 0.0f}, {1.0f, 0.0f}},  // unknown code: identity
    };
    for (const Case& c : cases) {
        glm::vec3 s, t;
        RenderContext::TextureMatrix(uv, c.orientation, &s, &t);
        // s and t are rows dotted with (a, b, 1) to give u and v.
        auto at = [&](float a, float b) { return glm::vec2(glm::dot(s, {a, b, 1}), glm::dot(t, {a, b, 1})); };
        EXPECT_EQ(at(0, 0), c.at00) << static_cast<int32_t>(c.orientation);
        EXPECT_EQ(at(1, 0), c.at10) << static_cast<int32_t>(c.orientation);
    }
}

TEST_F(RendererTest, FilteredImagesAverageTexelsAcrossTheShrink) {
    RecordingBackend& backend = Start();
    RenderContext* source = renderer.CreateRenderContextNamed("source", Size2i(1000, 400), 0);
    RenderContext* target = renderer.CreateRenderContextNamed("target", Size2i(200, 200), 0);
    renderer.BeginFrame();
    // A 1000 x 400 source is shrunk into 100 x 100 pixels: 10 texels to a pixel across and 4 down.
    target->DrawImageFiltered(*source, 0, 0, 100, 100);
    renderer.EndFrame();
    std::vector<uint8_t> block;
    for (const RecordedCall& call : backend.GetCalls()) {
        if (call.kind == CallKind::BindUniforms && call.stage == ShaderStage::Pixel) block = call.uniformBytes;
    }
    ASSERT_GE(block.size(), 64u);
    int32_t counts[2];
    float floats[5];
    std::memcpy(counts, block.data(), sizeof(counts));
    // The pixel block holds two int sample counts followed by five floats, starting at byte 8.
    std::memcpy(floats, block.data() + 8, sizeof(floats));
    // 1000 texels into 100 pixels: 5 samples across, 2 texels apart; 400 into 100: 2 down.
    EXPECT_EQ(counts[0], 5);
    EXPECT_EQ(counts[1], 2);
    // Five samples 2 texels apart start 4 texels left of centre, and two samples start 1 texel up.
    EXPECT_FLOAT_EQ(floats[0], -4.0f / 1000.0f);
    EXPECT_FLOAT_EQ(floats[1], -1.0f / 400.0f);
    EXPECT_FLOAT_EQ(floats[2], 2.0f / 1000.0f);
    EXPECT_FLOAT_EQ(floats[3], 2.0f / 400.0f);
    // 0.1 = 1 / (5 x 2), the same weight for each of the ten samples.
    EXPECT_FLOAT_EQ(floats[4], 0.1f);

    // A rectangle without area draws nothing rather than asking for endless samples.
    backend.ClearCalls();
    renderer.BeginFrame();
    // Both a zero-width rectangle and a zero-width UV rectangle draw nothing.
    target->DrawImageFiltered(*source, 0, 0, 0, 100);
    target->DrawImageFiltered(*source, 0, 0, 100, 100, UVRect{0, 0, 0, 1});
    renderer.EndFrame();
    EXPECT_EQ(backend.CountCalls(CallKind::Draw), 0u);
}

TEST_F(RendererTest, ChromaKeyImagesCarryTheKeyInOklabAndTheWholeImage) {
    RecordingBackend& backend = Start();
    RenderContext* source = renderer.CreateRenderContextNamed("source", Size2i(200, 50), 0);
    RenderContext* target = renderer.CreateRenderContextNamed("target", Size2i(100, 100), 0);
    renderer.BeginFrame();
    // The key fields given here are colour, 0.3, 2.0 and 4.0; the pixel block below carries the
    // first three and divides the 4.0 by the image size.
    target->DrawChromaKeyImage(*source, 0, 0, 100, 100, ChromaKey{Color(0.0f, 1.0f, 0.0f, 0.25f), 0.3f, 2.0f, 4.0f});
    renderer.EndFrame();
    std::vector<uint8_t> vertex, pixel;
    RenderPipelineState* pipeline = nullptr;
    for (const RecordedCall& call : backend.GetCalls()) {
        if (call.kind == CallKind::BindUniforms) (call.stage == ShaderStage::Pixel ? pixel : vertex) = call.uniformBytes;
        if (call.kind == CallKind::ApplyPipeline) pipeline = call.pipeline;
    }
    EXPECT_EQ(pipeline, GetPipelineTable().GetPipeline(PipelineIndex::ChromaKeyImage));
    EXPECT_EQ(backend.CountCalls(CallKind::Draw), 1u);
    ASSERT_GE(pixel.size(), 32u);
    float block[8];
    std::memcpy(block, pixel.data(), sizeof(block));
    // The key colour is sent as Oklab, converted from linear sRGB.
    const glm::vec3 green = LinearSrgbToOklab(0, 1, 0);
    EXPECT_FLOAT_EQ(block[0], green.x);
    EXPECT_FLOAT_EQ(block[1], green.y);
    EXPECT_FLOAT_EQ(block[2], green.z);
    // Four pixels apart across a 200 x 50 image.
    EXPECT_FLOAT_EQ(block[4], 4.0f / 200.0f);
    EXPECT_FLOAT_EQ(block[5], 4.0f / 50.0f);
    EXPECT_FLOAT_EQ(block[6], 0.3f);
    EXPECT_FLOAT_EQ(block[7], 2.0f);
    // The texture matrix rows are the identity: the whole image, upright.
    ASSERT_GE(vertex.size(), 96u);
    float rows[8];
    // The texture matrix rows start 64 bytes into the vertex block, each padded to four floats, so
    // s fills 0..2 and t fills 4..6.
    std::memcpy(rows, vertex.data() + 64, sizeof(rows));
    EXPECT_EQ(std::vector<float>(rows, rows + 3), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(std::vector<float>(rows + 4, rows + 7), (std::vector<float>{0, 1, 0}));
}

TEST_F(RendererTest, GradientFillsAreReportedAsUnavailableAndDrawNothing) {
    RecordingBackend& backend = Start();
    RenderContext* context = renderer.CreateRenderContextNamed("c", Size2i(4, 4), 0);
    log::LogCapture capture;
    renderer.BeginFrame();
    context->FillRect(0, 0, 4, 4, RectFill{1, Color(1, 1, 1)});
    // Two gradient fills log only one error line between them, and neither draws.
    context->FillRect(0, 0, 4, 4, RectFill{5, Color(1, 1, 1)});
    renderer.EndFrame();
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              (std::vector<std::string>{"RenderContext::FillRect: gradient fills are not available"}));
    EXPECT_EQ(backend.CountCalls(CallKind::Draw), 0u);
}

// The sink prints each message to stderr, where EXPECT_DEATH matches the abort text.
void LogToStderr(LogLevel, const char*, const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }

TEST(RendererDeathTest, DestroyingAnInitialisedRendererAborts) {
    EXPECT_DEATH(
        {
            log::AddSink(&LogToStderr);
            Renderer renderer;
            if (!renderer.InitWithoutBackend(nullptr)) std::abort();  // dies without the message
        },
        "Renderer::~Renderer: destructor called without Shutdown\\(\\) first!");
}

}  // namespace
}  // namespace talvo::render
