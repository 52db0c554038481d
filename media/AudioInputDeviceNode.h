#pragma once
// The capture node: records from the default recording device (an SDL capture device in the
// engine's format) into a sample queue of the mixer it is connected to. SDL's audio thread is
// the queue's producer.

#include <SDL2/SDL_audio.h>

#include "foundation/sync/SpinLock.h"
#include "media/AudioFormat.h"
#include "media/AudioNode.h"

namespace talvo::media {

class AudioMixerNode;
class SampleQueue;

class AudioInputDeviceNode final : public AudioNodeImpl {
public:
    AudioInputDeviceNode() : AudioNodeImpl(AudioNodeKind::InputDevice) {}
    // The queue stays with the mixer, silent, until the mixer goes.
    ~AudioInputDeviceNode() override;

    // Opens the default capture device in `format` and starts recording; false when there is none.
    [[nodiscard]] bool Init(const AudioFormat& format);

    // Only a mixer is accepted downstream: the capture writes into a new queue of it.
    bool Connect(AudioNodeImpl& downstream) override;
    void Disconnect(AudioNodeImpl& downstream) override;

private:
    static void OnCapture(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID device_ = 0;
    SpinLock lock_;
    AudioMixerNode* mixer_ = nullptr;
    SampleQueue* queue_ = nullptr;
};

}  // namespace talvo::media
