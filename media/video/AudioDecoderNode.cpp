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
    const std::lock_guard lock(lock_);
    if (mixer_ != nullptr && queue_ != nullptr) (void)mixer_->RemoveInputQueue(queue_);
    if (connection_ != nullptr) {
        connection_->StopStream();
        (void)device_->RemoveConnection(connection_);
    }
}

bool AudioDecoderNode::Connect(AudioNodeImpl& downstream) {
    switch (downstream.GetKind()) {
        case AudioNodeKind::OutputDevice: {
            auto& device = static_cast<AudioOutputDeviceNode&>(downstream);
            const std::lock_guard lock(lock_);
            if (connection_ != nullptr) {
                connection_->StopStream();
                (void)device_->RemoveConnection(connection_);
                connection_ = nullptr;
            }
            AudioConnection* connection = device.CreateConnection();
            if (connection == nullptr) return false;
            device_ = &device;
            connection_ = connection;
            connection_->StartStream();
            return true;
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
            const std::lock_guard lock(lock_);
            if (connection_ == nullptr) return;
            connection_->StopStream();
            (void)device_->RemoveConnection(connection_);
            connection_ = nullptr;
            device_ = nullptr;
            return;
        }
        case AudioNodeKind::Mixer: {
            bool wasConnected = true;
            {
                const std::lock_guard lock(lock_);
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
    playing_ = true;
    const std::lock_guard lock(lock_);
    if (mixer_ != nullptr && queue_ == nullptr) queue_ = mixer_->AddInputQueue();
    if (connection_ != nullptr) connection_->StartStream();
}

void AudioDecoderNode::Stop() {
    playing_ = false;
    const std::lock_guard lock(lock_);
    if (mixer_ != nullptr && queue_ != nullptr) (void)mixer_->RemoveInputQueue(queue_);
    queue_ = nullptr;
    if (connection_ != nullptr) connection_->StopStream();
}

void AudioDecoderNode::PushSample(float* samples, int32_t count, int64_t time) {
    if (samples == nullptr || count <= 0) return;
    const float volume = volume_.load();
    if (volume != 1.0f) std::transform(samples, samples + count, samples, [volume](float s) { return s * volume; });
    const std::lock_guard lock(lock_);
    if (queue_ != nullptr) {
        // What does not fit is dropped; whole stereo frames only.
        const uint32_t fit = std::min(queue_->FreeSpace(), static_cast<uint32_t>(count)) & ~1u;
        queue_->Write(samples, fit);
    }
    if (connection_ != nullptr) connection_->PutFrame(samples, count, time);
}

AudioConnection* AudioDecoderNode::GetConnection() {
    const std::lock_guard lock(lock_);
    return connection_;
}

}  // namespace talvo::media
