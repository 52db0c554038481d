#include "engine/media/AudioEngine.h"

#include "foundation/log/Log.h"

namespace talvo {

AudioEngine& AudioEngine::Get() {
    static AudioEngine instance;
    return instance;
}

void AudioEngine::SetImplementation(std::unique_ptr<AudioEngineImpl> impl) { impl_ = std::move(impl); }

bool AudioEngine::Init() {
    if (!impl_) {
        log::Error("AudioEngine::Init: no audio engine implementation is installed");
        return false;
    }
    return impl_->Init();
}

void AudioEngine::Shutdown() {
    if (impl_) impl_->Shutdown();
}

}  // namespace talvo
