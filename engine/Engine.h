#pragma once
// The one engine of the process (see IEngine).

#include <memory>

#include "engine/IEngine.h"
#include "engine/media/VideoPlayback.h"
#include "engine/debugui/UIManager.h"
#include "foundation/http/HTTPService.h"
#include "foundation/scheduler/EngineScheduler.h"

namespace talvo {

class Engine final : public IEngine {
public:
    // Made on first use (thread-safe) and destroyed at process exit.
    static IEngine& Get();

    [[nodiscard]] bool Init(const EngineInitParams& params, platform::IRunLoop* runLoop) override;
    [[nodiscard]] bool InitGraphics(platform::Window* window, const platform::GraphicsSettings& settings,
                      const RendererOptions& options) override;
    void ShutdownGraphics() override;
    bool IsGraphicsInitialized() override { return renderSystem_ != nullptr; }
    bool ValidateGraphicsDevice(bool* recreated) override;
    [[nodiscard]] bool InitAudio() override;
    void ShutdownAudio() override;
    bool IsAudioInitialized() override { return audioEngine_ != nullptr; }
    void Shutdown() override;
    int32_t GetInitStatus() override { return initStatus_; }
    UIManager& GetUIManager() override { return uiManager_; }
    IVideoPlayer* CreateVideoPlayer() override;
    void DestroyVideoPlayer(IVideoPlayer* player) override;
    void RecoverMedia() override;
    AudioEngine* GetAudioEngine() override { return audioEngine_; }
    int32_t RunScheduledTasks() override;

    bool IsInitialized() const { return initialized_; }
    // The effective start parameters: the given ones with the configuration's job-system keys.
    const EngineInitParams& GetParams() const { return params_; }

private:
    Engine() = default;
    // Aborts the process when the engine is still initialised.
    ~Engine();

    EngineInitParams params_;
    bool initialized_ = false;
    bool ownsFoundation_ = false;
    EngineScheduler scheduler_;
    HTTPService httpService_;
    // Present exactly while graphics are up.
    std::shared_ptr<IRenderSystem> renderSystem_;
    int32_t initStatus_ = 0;
    UIManager uiManager_;
    std::unique_ptr<IVideoPlayback> videoPlayback_;
    // Present exactly while audio is up.
    AudioEngine* audioEngine_ = nullptr;
};

// The engine's scheduler; null outside Engine::Init .. Engine::Shutdown.
IEngineScheduler* GetEngineScheduler();

}  // namespace talvo
