/*
 * Carries float sound from the decoding thread to at most one mixer queue and one output-device
 * connection. Connect, Disconnect, Start and Stop change the mixer, queue, device and connection
 * under the spin lock, while PushSample, HasRoomFor and IsDrained read them under the same lock. A
 * mixer queue exists only while the node plays: Start asks the mixer for one and Stop hands it
 * back. The connection pointer is atomic, so GetConnection can read it without the lock.
 */
#include "media/video/AudioDecoderNode.h"

#include <algorithm>
#include <mutex>

#include "foundation/log/Log.h"
#include "media/AudioConnection.h"
#include "media/AudioMixerNode.h"
#include "media/AudioOutputDeviceNode.h"
#include "media/SampleQueue.h"

namespace talvo::media {

AudioDecoderNode::~AudioDecoderNode() {
    DisconnectAll();
}

void AudioDecoderNode::DisconnectAll() {
    const std::lock_guard lock(lock_);
    // The queue goes back to the mixer before the pointers are cleared, so a later PushSample
    // finds no queue and writes nothing there.
    if (mixer_ != nullptr && queue_ != nullptr) (void)mixer_->RemoveInputQueue(queue_);
    queue_ = nullptr;
    mixer_ = nullptr;
    // Swapped to null at once, so a reader of GetConnection stops seeing the connection before it
    // is stopped and removed.
    if (AudioConnection* connection = connection_.exchange(nullptr); connection != nullptr) {
        connection->StopStream();
        (void)device_->RemoveConnection(connection);
    }
    device_ = nullptr;
}

bool AudioDecoderNode::Connect(AudioNodeImpl& downstream) {
    switch (downstream.GetKind()) {
        case AudioNodeKind::OutputDevice: {
            // The device is opened and closed outside the node's lock: the decoding thread takes
            // that lock for every piece of sound, and must not wait on a device being set up.
            auto& device = static_cast<AudioOutputDeviceNode&>(downstream);
            // Made before the lock is taken. If it fails, the old connection is still taken out
            // and closed below, and false is returned.
            AudioConnection* connection = device.CreateConnection();
            AudioConnection* old = nullptr;
            AudioOutputDeviceNode* oldDevice = nullptr;
            {
                const std::lock_guard lock(lock_);
                old = connection_.exchange(nullptr);
                oldDevice = device_;
                if (connection != nullptr) {
                    device_ = &device;
                    // Started here whether or not the node plays, before it is published for
                    // PushSample to write to.
                    connection->StartStream();
                    // Release pairs with the acquire in GetConnection, so a reader that sees the
                    // pointer also sees the stream started.
                    connection_.store(connection, std::memory_order_release);
                }
            }
            if (old != nullptr) {
                old->StopStream();
                (void)oldDevice->RemoveConnection(old);
            }
            return connection != nullptr;
        }
        case AudioNodeKind::Mixer: {
            bool hadMixer = false;
            {
                const std::lock_guard lock(lock_);
                if (mixer_ != nullptr) {
                    hadMixer = true;
                    if (queue_ != nullptr) (void)mixer_->RemoveInputQueue(queue_);
                    queue_ = nullptr;
                }
                mixer_ = &static_cast<AudioMixerNode&>(downstream);
                // A queue is made only while playing; otherwise Start makes it later.
                if (playing_) queue_ = mixer_->AddInputQueue();
            }
            if (hadMixer) {
                log::Error("AudioDecoderNode::Connect: output queue has already been connected, only one output "
                           "queue is supported at a time");
            }
            return true;
        }
        default:
            return false;
    }
}

void AudioDecoderNode::Disconnect(AudioNodeImpl& downstream) {
    switch (downstream.GetKind()) {
        case AudioNodeKind::OutputDevice: {
            AudioConnection* connection = nullptr;
            AudioOutputDeviceNode* device = nullptr;
            {
                const std::lock_guard lock(lock_);
                connection = connection_.exchange(nullptr);
                device = device_;
                device_ = nullptr;
            }
            // Closed outside the lock: no sound is written to it any more.
            if (connection == nullptr) return;
            connection->StopStream();
            (void)device->RemoveConnection(connection);
            return;
        }
        case AudioNodeKind::Mixer: {
            bool wasConnected = true;
            {
                const std::lock_guard lock(lock_);
                // Whatever mixer is held is left and cleared, even one other than `downstream`;
                // the mismatch is only logged.
                wasConnected = mixer_ == &downstream;
                if (mixer_ != nullptr && queue_ != nullptr) (void)mixer_->RemoveInputQueue(queue_);
                queue_ = nullptr;
                mixer_ = nullptr;
            }
            if (!wasConnected) log::Error("AudioDecoderNode::Disconnect: disconnecting mixer node that wasn't connected");
            return;
        }
        default:
            return;
    }
}

void AudioDecoderNode::Start() {
    // Set before the lock: a Connect to a mixer that runs in between already adds the queue, and
    // the null check below keeps a second one from being added.
    playing_ = true;
    const std::lock_guard lock(lock_);
    if (mixer_ != nullptr && queue_ == nullptr) queue_ = mixer_->AddInputQueue();
    if (AudioConnection* connection = connection_.load(); connection != nullptr) connection->StartStream();
}

void AudioDecoderNode::Stop() {
    playing_ = false;
    const std::lock_guard lock(lock_);
    if (mixer_ != nullptr && queue_ != nullptr) (void)mixer_->RemoveInputQueue(queue_);
    queue_ = nullptr;
    if (AudioConnection* connection = connection_.load(); connection != nullptr) connection->StopStream();
}

void AudioDecoderNode::PushSample(float* samples, int32_t count, int64_t time) {
    if (samples == nullptr || count <= 0) return;
    const float volume = volume_.load();
    if (volume != 1.0f) std::transform(samples, samples + count, samples, [volume](float s) { return s * volume; });
    // Held only while the sound is handed over, never while waiting for room: the writer asks
    // HasRoomFor first and holds its sound back meanwhile, so the node's owner (the main thread,
    // connecting and disconnecting) never waits on a slow device.
    const std::lock_guard lock(lock_);
    if (queue_ != nullptr) {
        // What does not fit is dropped; whole stereo frames only.
        const uint32_t fit = std::min(queue_->FreeSpace(), static_cast<uint32_t>(count)) & ~1u;
        queue_->Write(samples, fit);
    }
    // The device connection gets the whole count, however much the queue took.
    if (AudioConnection* connection = connection_.load(); connection != nullptr) {
        connection->PutFrame(samples, count, time, AudioConnection::Throttle::None);
    }
}

bool AudioDecoderNode::HasRoomFor(int32_t count) {
    const std::lock_guard lock(lock_);
    // A connected device without room refuses the piece even when the mixer queue has room.
    if (const AudioConnection* connection = connection_.load(); connection != nullptr && !connection->HasRoom()) {
        return false;
    }
    if (queue_ == nullptr) return true;
    // A piece larger than the whole queue goes in as far as it fits, rather than never.
    const uint32_t wanted = std::min(static_cast<uint32_t>(std::max(count, 0)), queue_->Capacity() - 1);
    return queue_->FreeSpace() >= wanted;
}

bool AudioDecoderNode::IsDrained() {
    const std::lock_guard lock(lock_);
    // Samples still in the queue mean the mixer has not taken everything yet.
    if (queue_ != nullptr && queue_->Available() > 0) return false;
    const AudioConnection* connection = connection_.load();
    return connection == nullptr || connection->IsDrained();
}

}  // namespace talvo::media
