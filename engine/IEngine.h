#pragma once
// The process-wide engine: configuration, main-thread scheduler, HTTP service and job system,
// then, in separate steps, graphics (GPU device, renderer, debug UI) and audio. A host calls
// Init, InitGraphics and optionally InitAudio, and at the end Shutdown (which also takes graphics
// and audio down). Main thread only.

#include <cstdint>

#include "engine/EngineInitParams.h"
#include "engine/RenderSystem.h"
#include "platform/GPUManager.h"

namespace talvo {

namespace platform {
class IRunLoop;
class Window;
}  // namespace platform

class AudioEngine;
class IVideoPlayer;
class UIManager;

class IEngine {
public:
    // The init status after Init failed because the platform has no host service.
    static constexpr int32_t kNoHostInterface = 128;

    [[nodiscard]] virtual bool Init(const EngineInitParams& params, platform::IRunLoop* runLoop) = 0;
    [[nodiscard]] virtual bool InitGraphics(platform::Window* window, const platform::GraphicsSettings& settings,
                              const RendererOptions& options) = 0;
    virtual void ShutdownGraphics() = 0;
    virtual bool IsGraphicsInitialized() = 0;
    // Checks the device and recreates it after a loss; `recreated` tells whether it was.
    virtual bool ValidateGraphicsDevice(bool* recreated) = 0;
    [[nodiscard]] virtual bool InitAudio() = 0;
    virtual void ShutdownAudio() = 0;
    virtual bool IsAudioInitialized() = 0;
    virtual void Shutdown() = 0;
    virtual int32_t GetInitStatus() = 0;
    virtual UIManager& GetUIManager() = 0;
    // A player of the video-playback service, made on first demand; null when there is none.
    virtual IVideoPlayer* CreateVideoPlayer() = 0;
    virtual void DestroyVideoPlayer(IVideoPlayer* player) = 0;
    // After the system slept: every video player reopens where it stood.
    virtual void RecoverMedia() = 0;
    virtual AudioEngine* GetAudioEngine() = 0;
    // Runs every queued and timed scheduler task, due or not; returns how many ran.
    virtual int32_t RunScheduledTasks() = 0;

protected:
    ~IEngine() = default;
};

}  // namespace talvo
