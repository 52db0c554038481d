/*
 * Records from the default capture device into one mixer queue. SDL's audio thread calls
 * OnCapture, which writes into queue_ under lock_. Connect and Disconnect swap queue_ and mixer_
 * under the same lock. They hand a queue back to its mixer, which frees it, only after queue_ no
 * longer points at it, so the callback never writes into a freed queue.
 */
#include "media/AudioInputDeviceNode.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <mutex>

#include "media/AudioMixerNode.h"
#include "media/SampleQueue.h"

namespace talvo::media {

// The pointers are cleared first, so a callback that runs until the device closes writes nothing.
AudioInputDeviceNode::~AudioInputDeviceNode() {
    {
        std::lock_guard<SpinLock> hold(lock_);
        queue_ = nullptr;
        mixer_ = nullptr;
    }
    // Closing waits for a capture callback that is running.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
}

bool AudioInputDeviceNode::Init(const AudioFormat& format) {
    // Fails when the engine could not start SDL audio.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = format.sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = 1024;
    wanted.callback = &AudioInputDeviceNode::OnCapture;
    wanted.userdata = this;
    // No changes allowed: SDL converts the device's sound to the engine's format.
    device_ = SDL_OpenAudioDevice(nullptr, 1, &wanted, nullptr, 0);
    if (device_ == 0) return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioInputDeviceNode::OnCapture(void* self, Uint8* stream, int length) {
    auto* node = static_cast<AudioInputDeviceNode*>(self);
    std::lock_guard<SpinLock> hold(node->lock_);
    if (node->queue_ == nullptr || length <= 0) return;
    // Bytes are turned into floats, capped by the free space and rounded down to whole stereo
    // frames: 4096 bytes with 301 floats free writes 300, and the rest is dropped.
    const uint32_t n = std::min(node->queue_->FreeSpace(), static_cast<uint32_t>(length) / 4u) & ~1u;
    if (n > 0) node->queue_->Write(reinterpret_cast<const float*>(stream), n);
}

bool AudioInputDeviceNode::Connect(AudioNodeImpl& downstream) {
    if (downstream.GetKind() != AudioNodeKind::Mixer) return false;
    auto& mixer = static_cast<AudioMixerNode&>(downstream);
    // The mixer's lock is taken here, before lock_, so the two locks are never held together.
    SampleQueue* queue = mixer.AddInputQueue();
    SampleQueue* previous = nullptr;
    AudioMixerNode* previousMixer = nullptr;
    {
        std::lock_guard<SpinLock> hold(lock_);
        previous = queue_;
        previousMixer = mixer_;
        mixer_ = &mixer;
        queue_ = queue;
    }
    // A second connection replaces the first; its queue goes back to its mixer.
    if (previous != nullptr && previousMixer != nullptr) (void)previousMixer->RemoveInputQueue(previous);
    return true;
}

void AudioInputDeviceNode::Disconnect(AudioNodeImpl& downstream) {
    if (downstream.GetKind() != AudioNodeKind::Mixer) return;
    SampleQueue* queue = nullptr;
    AudioMixerNode* mixer = nullptr;
    {
        std::lock_guard<SpinLock> hold(lock_);
        if (mixer_ != &downstream) return;
        queue = queue_;
        mixer = mixer_;
        queue_ = nullptr;
    }
    // mixer_ is kept when the mixer no longer holds the queue. Capture has stopped either way,
    // because queue_ is already null.
    if (queue != nullptr && mixer->RemoveInputQueue(queue)) {
        std::lock_guard<SpinLock> hold(lock_);
        mixer_ = nullptr;
    }
}

}  // namespace talvo::media
