/*
 * Forwards every call to the installed implementation, after checking that one is installed. Node
 * calls also check their node arguments; without an implementation they return null or false or do
 * nothing.
 */
#include "engine/media/AudioEngine.h"

#include "foundation/log/Log.h"

namespace talvo {

AudioEngine& AudioEngine::Get() {
    // A function-local static: it is made on first call and destroyed at process exit.
    static AudioEngine instance;
    return instance;
}

void AudioEngine::SetImplementation(std::unique_ptr<AudioEngineImpl> impl) { impl_ = std::move(impl); }

bool AudioEngine::Init() {
    // Logs an error and fails without an implementation; otherwise the result is the
    // implementation's own Init result.
    if (!impl_) {
        log::Error("AudioEngine::Init: no audio engine implementation is installed");
        return false;
    }
    return impl_->Init();
}

void AudioEngine::Shutdown() {
    if (impl_) impl_->Shutdown();
}

// Each factory returns null when no implementation is installed, without logging.
AudioNode* AudioEngine::CreateInputDeviceNode() { return impl_ ? impl_->CreateInputDeviceHandle() : nullptr; }
AudioNode* AudioEngine::GetOutputDeviceNode() { return impl_ ? impl_->GetOutputDeviceHandle() : nullptr; }
AudioNode* AudioEngine::CreateMixerNode() { return impl_ ? impl_->CreateMixerHandle() : nullptr; }
AudioNode* AudioEngine::CreateDelayNode(int unused) { return impl_ ? impl_->CreateDelayHandle(unused) : nullptr; }
AudioNode* AudioEngine::CreateOutputNode(IMediaPort* port) {
    return impl_ ? impl_->CreateOutputHandle(port) : nullptr;
}

void AudioEngine::DestroyNode(AudioNode* node) {
    if (impl_ && node != nullptr) impl_->DestroyHandle(node);
}

bool AudioEngine::Connect(AudioNode* upstream, AudioNode* downstream) {
    // A null node is refused here, so the implementation never sees one.
    if (!impl_ || upstream == nullptr || downstream == nullptr) return false;
    return impl_->ConnectHandles(upstream, downstream);
}

void AudioEngine::Disconnect(AudioNode* upstream, AudioNode* downstream) {
    if (impl_ && upstream != nullptr && downstream != nullptr) impl_->DisconnectHandles(upstream, downstream);
}

}  // namespace talvo
