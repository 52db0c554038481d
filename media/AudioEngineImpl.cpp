/*
 * Builds and owns the audio graph. Init starts SDL audio when a driver is present and creates the
 * output device node. It then picks the rate from the default device and fixes format_ and
 * floatType_; the node already holds &format_, so it reads the final format through that pointer.
 * Each Create method hands its node to Keep, which stores it in nodes_ and returns a raw pointer.
 * The handle methods map public handles back with FromHandle and check Owns before they connect
 * anything.
 */
#include "media/AudioEngineImpl.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "foundation/log/Log.h"
#include "media/AudioDevices.h"

namespace talvo::media {

AudioEngineImpl::AudioEngineImpl(AudioOutputDeviceNode::SchedulerSource scheduler) : scheduler_(scheduler) {}

// Nodes are destroyed before SDL audio is quit, so a capture node still closes its device while
// the subsystem is up.
AudioEngineImpl::~AudioEngineImpl() {
    floatType_.reset();
    outputDevice_.reset();
    nodes_.clear();
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioEngineImpl::Init() {
    if (!audioStarted_) {
        // A failed start is no error: audioStarted_ stays false, the output node skips its device
        // watch and finds no device, and the rate falls to 44100.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            audioStarted_ = true;
        } else {
            log::Warn("AudioEngineImpl::Init: no audio driver, sound is not heard: %s", SDL_GetError());
        }
    }
    outputDevice_ = std::make_unique<AudioOutputDeviceNode>(&format_, scheduler_);
    if (!outputDevice_->Init()) {
        log::Error("AudioEngineImpl::Init: failed to initialize default output device node");
        return false;
    }
    std::optional<OutputDeviceInfo> device;
    // The device is queried for its rate only when the node found one; a device whose rate reads 0
    // gives 48000.
    if (outputDevice_->GetDeviceId()) device = QueryDefaultOutputDevice();
    const int32_t rate = ChooseEngineSampleRate(device);
    floatType_ = CreateFloatPCMMediaType(rate, 2);
    format_ = MakeAudioFormat(rate);
    return true;
}

void AudioEngineImpl::Shutdown() {
    floatType_.reset();
    outputDevice_.reset();
    // Nodes made by the factory live on until the engine's end; SDL audio stays up for them.
}

template <class Node>
Node* AudioEngineImpl::Keep(std::unique_ptr<Node> node) {
    Node* result = node.get();
    nodes_.push_back(std::move(node));
    return result;
}

AudioInputDeviceNode* AudioEngineImpl::CreateInputDeviceNode() {
    auto node = std::make_unique<AudioInputDeviceNode>();
    // Refused before Init has set floatType_ or after Shutdown has cleared it; a node whose
    // capture device fails to open is freed here.
    if (!floatType_ || !node->Init(format_)) return nullptr;
    return Keep(std::move(node));
}

AudioMixerNode* AudioEngineImpl::CreateMixerNode() { return Keep(std::make_unique<AudioMixerNode>(&format_)); }

AudioDelayNodeImpl* AudioEngineImpl::CreateDelayNode(int) { return Keep(std::make_unique<AudioDelayNodeImpl>()); }

AudioOutputNodeImpl* AudioEngineImpl::CreateOutputNode(IMediaPort* port) {
    return Keep(std::make_unique<AudioOutputNodeImpl>(port));
}

void AudioEngineImpl::DestroyNode(AudioNodeImpl* node) {
    auto it = std::find_if(nodes_.begin(), nodes_.end(), [&](const auto& n) { return n.get() == node; });
    if (it == nodes_.end()) return;
    // The node is erased first and then destroyed when removed leaves scope. The output device
    // node is not in nodes_, so it is never destroyed here.
    std::unique_ptr<AudioNodeImpl> removed = std::move(*it);
    nodes_.erase(it);
}

bool AudioEngineImpl::Connect(AudioNodeImpl& upstream, AudioNodeImpl& downstream) {
    return upstream.Connect(downstream);
}

void AudioEngineImpl::Disconnect(AudioNodeImpl& upstream, AudioNodeImpl& downstream) { upstream.Disconnect(downstream); }

bool AudioEngineImpl::Owns(const AudioNodeImpl* node) const {
    if (node == nullptr) return false;
    if (node == outputDevice_.get()) return true;
    return std::any_of(nodes_.begin(), nodes_.end(), [&](const auto& n) { return n.get() == node; });
}

// Handles come from owners: one that names no node of this graph (a stale or foreign one) is refused.
bool AudioEngineImpl::ConnectHandles(AudioNode* upstream, AudioNode* downstream) {
    // A null or foreign handle casts to null, which Owns refuses.
    AudioNodeImpl* up = FromHandle(upstream);
    AudioNodeImpl* down = FromHandle(downstream);
    if (!Owns(up) || !Owns(down)) {
        log::Error("AudioEngineImpl::Connect: node is not part of the audio graph");
        return false;
    }
    return Connect(*up, *down);
}

void AudioEngineImpl::DisconnectHandles(AudioNode* upstream, AudioNode* downstream) {
    AudioNodeImpl* up = FromHandle(upstream);
    AudioNodeImpl* down = FromHandle(downstream);
    if (Owns(up) && Owns(down)) Disconnect(*up, *down);
}

AudioEngineImpl* InstallAudioEngine() {
    auto engine = std::make_unique<AudioEngineImpl>();
    AudioEngineImpl* result = engine.get();
    AudioEngine::Get().SetImplementation(std::move(engine));
    return result;
}

}  // namespace talvo::media
