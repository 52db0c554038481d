#pragma once
// The audio graph's source node of a video's sound: the media decoder pushes decoded float stereo
// into it, it scales the samples by its volume in place and writes them to the mixer queue it
// owns while playing and to the output device connection it holds. A new node is connected to
// nothing and sounds nowhere until an owner connects it.

#include <atomic>
#include <cstdint>

#include "foundation/sync/SpinLock.h"
#include "media/AudioNode.h"

namespace talvo::media {

class AudioConnection;
class AudioMixerNode;
class AudioOutputDeviceNode;
class SampleQueue;

class AudioDecoderNode final : public AudioNodeImpl {
public:
    AudioDecoderNode() : AudioNodeImpl(AudioNodeKind::Decoder) {}
    // Leaves its mixer and its output device.
    ~AudioDecoderNode() override;
    // Leaves them now: sound pushed afterwards goes nowhere (a node whose decoder is left to end
    // on its own thread, after the audio graph may be gone).
    void DisconnectAll();

    // An output device (a connection of its own) or a mixer (one at a time: a second moves the
    // queue there, logged); false for any other kind.
    bool Connect(AudioNodeImpl& downstream) override;
    void Disconnect(AudioNodeImpl& downstream) override;

    void Start();
    void Stop();
    bool IsPlaying() const { return playing_.load(); }
    // `samples` interleaved floats in the engine's format, scaled in place; `time` in ticks.
    void PushSample(float* samples, int32_t count, int64_t time);
    // Its mixer queue (when it has one) has room for `count` samples and its output device (when
    // it has one) is below its throttle limit: the decoder holds sound back rather than have it
    // dropped, or wait for a device that takes it slower than it comes.
    bool HasRoomFor(int32_t count);
    // Everything pushed has been taken: by its mixer (its queue is empty) and by its output device
    // (nothing is left queued there).
    bool IsDrained();

    void SetVolume(float volume) { volume_.exchange(volume); }
    float GetVolume() const { return volume_.load(); }
    // Its output connection, whose presentation clock paces the video; null when there is none.
    // Read without the node's lock (the decoding thread may hold it while the device drains): the
    // connection changes only by Connect and Disconnect on the caller's own thread.
    AudioConnection* GetConnection() const { return connection_.load(std::memory_order_acquire); }

private:
    SpinLock lock_;
    AudioOutputDeviceNode* device_ = nullptr;
    std::atomic<AudioConnection*> connection_{nullptr};
    AudioMixerNode* mixer_ = nullptr;
    SampleQueue* queue_ = nullptr;
    std::atomic<bool> playing_{false};
    std::atomic<float> volume_{1.0f};
};

}  // namespace talvo::media
