/*
 * Runs the process's single engine through its life. Init brings up the foundation if the host has
 * not, loads and merges the configuration, publishes the scheduler, and starts the HTTP service
 * and the job system. Only then does it mark the engine initialised. InitGraphics and InitAudio
 * add the GPU device with renderer and debug UI, and the audio engine; each counts as up only
 * while its pointer is set. Shutdown takes graphics and audio down first, then undoes Init's steps
 * in reverse, and releases the foundation only if Init started it.
 */
#include "engine/Engine.h"

#include <cstdlib>

#include "foundation/config/EngineConfig.h"
#include "engine/media/AudioEngine.h"
#include "engine/Foundation.h"
#include "engine/debugui/DebugUIStyle.h"
#include "foundation/hotkeys/HotKeys.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/log/Log.h"
#include "platform/Platform.h"

namespace talvo {
namespace {

// Set by Init and cleared by Shutdown; this is what GetEngineScheduler returns.
IEngineScheduler* publishedScheduler = nullptr;

// The configuration's "core.engine.job_system.*" keys over the given values; a missing or
// mistyped key keeps the given value.
JobSystemParams EffectiveJobSystemParams(JobSystemParams params) {
    // params arrives by value, so the host's struct is untouched. Each present key replaces only
    // its own field: a configuration holding just number_of_workers = 4 gives back the given
    // params with four workers.
    const EngineConfig& config = EngineConfig::Get();
    if (auto value = config.GetInt("core.engine.job_system.number_of_workers")) params.number_of_workers = *value;
    if (auto value = config.GetString("core.engine.job_system.worker_name")) params.worker_name = *value;
    if (auto value = config.GetBool("core.engine.job_system.allow_cors")) params.allow_cors = *value;
    if (auto value = config.GetIntMap("core.engine.job_system.emscripten_module")) params.emscripten_module = *value;
    if (auto value = config.GetString("core.engine.job_system.worker_url_prefix")) params.worker_url_prefix = *value;
    if (auto value = config.GetStringMap("core.engine.job_system.file_to_url_map")) params.file_to_url_map = *value;
    return params;
}

}  // namespace

IEngineScheduler* GetEngineScheduler() { return publishedScheduler; }

// A function-local static, built on the first call. Its destructor runs at process exit and aborts
// if Shutdown was never called.
IEngine& Engine::Get() {
    static Engine engine;
    return engine;
}

Engine::~Engine() {
    if (initialized_) {
        log::Error("Engine::~Engine: destructor called without calling Engine::Shutdown() first! Aborting...");
        std::abort();
    }
}

bool Engine::Init(const EngineInitParams& params, platform::IRunLoop* runLoop) {
    // A second Init reports success and changes nothing; the new params are ignored.
    if (initialized_) {
        log::Info("Engine::Init: already initialized");
        return true;
    }
    log::Info("======== Engine init ========");
    initStatus_ = 0;  // a retry after a failed start reports its own outcome
    // Reset on every call, so a later Shutdown releases the foundation only if this call started
    // it.
    ownsFoundation_ = false;
    if (!Foundation::IsInitialized()) {
        Foundation::Init(params.foundation);
        ownsFoundation_ = true;
    }

    platform::UpdateDisplayInfo();
    // Without a host service, Init fails with kNoHostInterface and calls Shutdown, which releases
    // a foundation this call started.
    if (platform::GetHostInterface() == nullptr) {
        log::Error("No HostInterface available");
        initStatus_ = kNoHostInterface;
        Shutdown();
        return false;
    }

    EngineConfig& config = EngineConfig::Get();
    if (params.config_file.IsEmpty()) {
        log::Warn("Config file path not configured in EngineInitParams");
    } else {
        log::Info("Loading config file from %s", FileSystem::Get().ToNativePath(params.config_file));
        // The store logs its own failures; without the file the defaults stand.
        static_cast<void>(config.LoadFile(params.config_file));
    }
    // Merged after the file so its members win; config_data is applied even when no file is given,
    // and a non-object value is ignored.
    if (params.config_data.isObject()) config.Merge(params.config_data);

    // params_ keeps the host's values except the job-system ones, which the configuration may
    // replace.
    params_ = params;
    params_.job_system = EffectiveJobSystemParams(params.job_system);

    scheduler_.ResetQueueClocks();
    // Published before the HTTP service and the job system start, since both are handed this
    // scheduler.
    publishedScheduler = &scheduler_;
    httpService_.Init(&scheduler_);
    SetHTTPService(&httpService_);

    log::Info("JobSystem start");
    JobSystem::Get()->Start(&scheduler_, params_.job_system);

    scheduler_.SetRunLoop(runLoop);

    // Set only after every step succeeded; the failing path above leaves it false.
    initialized_ = true;
    log::Info("Engine initialized.");
    return true;
}

bool Engine::InitGraphics(platform::Window* window, const platform::GraphicsSettings& settings,
                          const RendererOptions& options) {
    // Both checks fail before the GPU manager is touched, so a refused call changes nothing.
    if (IsGraphicsInitialized()) {
        log::Error("Engine::InitGraphics: already initialized");
        return false;
    }
    if (!initialized_) {
        log::Error("Engine::InitGraphics: engine not initialized");
        return false;
    }
    log::Info("======== Engine::InitGraphics ========");

    platform::IGPUManager& gpu = platform::GetGPUManager();
    gpu.Configure(window, settings);
    // If the device fails, nothing else has started yet, so there is nothing to undo.
    if (!gpu.Init()) {
        log::Error("Engine::InitGraphics: failed to initialize the graphics device");
        return false;
    }

    std::shared_ptr<IRenderSystem> renderSystem = GetService<IRenderSystem>();
    if (renderSystem == nullptr) log::Error("Engine::InitGraphics: no render system is registered");
    if (renderSystem == nullptr || !renderSystem->InitWithBackend(options)) {
        log::Error("Engine::InitGraphics: failed to initialize the render system");
        // Undo the half start so that graphics do not count as up and a later InitGraphics can
        // try again; nothing may reach a renderer that did not start.
        if (renderSystem != nullptr) renderSystem->Shutdown();
        gpu.Shutdown();
        return false;
    }
    // Stored only after a good start; a non-null renderSystem_ is exactly what
    // IsGraphicsInitialized reports.
    renderSystem_ = std::move(renderSystem);

    // The debug UI starts after the renderer because it is given the renderer at start.
    uiManager_.Init(*renderSystem_, params_.debug_ui_settings_file);
    ApplyDebugUIStyle(*uiManager_.GetDefaultContext());
    return true;
}

void Engine::ShutdownGraphics() {
    if (!IsGraphicsInitialized()) return;
    log::Info("======== Engine::ShutdownGraphics ========");
    // Reverse order of start: the debug UI and video playback go while the renderer and device
    // they use still exist.
    uiManager_.Shutdown();
    videoPlayback_.reset();
    renderSystem_->Shutdown();
    renderSystem_.reset();
    platform::GetGPUManager().Shutdown();
    HotKeys::Clear();
}

bool Engine::ValidateGraphicsDevice(bool* recreated) {
    *recreated = false;
    if (!IsGraphicsInitialized()) return false;
    // A valid device returns at once. Otherwise recovery runs only when the GPU manager reports a
    // loss and manages to recreate the device; then the renderer, UI and video objects are rebuilt
    // in that order.
    if (renderSystem_->IsDeviceValid()) return true;

    platform::IGPUManager& gpu = platform::GetGPUManager();
    if (!gpu.IsDeviceLost()) return false;
    if (!gpu.RecreateDevice()) return false;

    renderSystem_->ResetDevice();
    *recreated = true;
    uiManager_.RecreateDeviceObjects();
    if (videoPlayback_) videoPlayback_->ResetDevice();
    return true;
}

bool Engine::InitAudio() {
    if (IsAudioInitialized()) {
        log::Error("Engine::InitAudio: already initialized");
        return false;
    }
    log::Info("======== Engine::InitAudio ========");
    AudioEngine& audio = AudioEngine::Get();
    if (!audio.Init()) {
        // Audio that did not start does not count as up: ShutdownAudio has nothing to stop and
        // InitAudio may be tried again.
        audio.Shutdown();
        return false;
    }
    // Set only after success; a non-null pointer is what IsAudioInitialized reports.
    audioEngine_ = &audio;
    return true;
}

void Engine::ShutdownAudio() {
    if (!IsAudioInitialized()) return;
    log::Info("======== Engine::ShutdownAudio ========");
    audioEngine_->Shutdown();
    audioEngine_ = nullptr;
}

void Engine::Shutdown() {
    log::Info("======== Engine shutdown ========");
    // Also reached from a failing Init, before the HTTP service and job system were started.
    if (!initialized_) log::Warn("Engine::Shutdown: engine is not fully initialized");

    if (IsGraphicsInitialized()) ShutdownGraphics();
    if (IsAudioInitialized()) ShutdownAudio();

    // The HTTP service lets go first: cancelled downloads hand their temporary files to the job
    // system for deletion, which must still be running then.
    httpService_.Shutdown();
    SetHTTPService(nullptr);

    log::Info("JobSystem stop");
    JobSystem::Get()->Stop();

    scheduler_.Shutdown();
    scheduler_.SetRunLoop(nullptr);
    // Cleared only after the scheduler has shut down.
    publishedScheduler = nullptr;

    // A foundation the host started itself outlives the engine.
    if (ownsFoundation_) {
        Foundation::Shutdown();
        ownsFoundation_ = false;
    }
    platform::OnEngineShutdown();
    initialized_ = false;
    log::Info("Engine shutdown complete.");
}

IVideoPlayer* Engine::CreateVideoPlayer() {
    // Playback is made on the first request and kept until ShutdownGraphics; if creation fails,
    // the next call tries again.
    if (!videoPlayback_) {
        videoPlayback_ = CreateVideoPlayback();
        if (!videoPlayback_) {
            log::Error("Failed to initialize the video playback.");
            return nullptr;
        }
    }
    return videoPlayback_->CreatePlayer();
}

void Engine::DestroyVideoPlayer(IVideoPlayer* player) {
    // Without playback there are no players, so the call does nothing.
    if (videoPlayback_) videoPlayback_->DestroyPlayer(player);
}

void Engine::RecoverMedia() {
    if (videoPlayback_) videoPlayback_->ResetDevice();
}

int32_t Engine::RunScheduledTasks() { return scheduler_.Flush(); }

}  // namespace talvo
