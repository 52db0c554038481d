#pragma once
// The process-wide audio engine handle. It owns the platform's audio-engine implementation,
// which the media module installs; until one is installed the handle cannot start.

#include <memory>

namespace talvo {

// The platform side: starts the media framework and the default audio output.
class AudioEngineImpl {
public:
    virtual ~AudioEngineImpl() = default;
    [[nodiscard]] virtual bool Init() = 0;
    virtual void Shutdown() = 0;
};

class AudioEngine {
public:
    // Made on first use, destroyed at process exit together with its implementation.
    static AudioEngine& Get();

    // Replaces (and destroys) the implementation; null removes it.
    void SetImplementation(std::unique_ptr<AudioEngineImpl> impl);
    // False, with an error, when no implementation is installed.
    [[nodiscard]] bool Init();
    void Shutdown();

private:
    AudioEngine() = default;

    std::unique_ptr<AudioEngineImpl> impl_;
};

}  // namespace talvo
