#pragma once
// The audio graph behind the engine's audio handle: fixes the internal format (float stereo at
// the default output's rate), owns every node it makes and connects them. Sound enters at
// decoder and capture nodes, is summed by mixers and leaves at the output device or at output
// nodes that feed a media port. Main thread only; the nodes guard their own state.

#include <memory>
#include <optional>
#include <vector>

#include "engine/media/AudioEngine.h"
#include "media/AudioFormat.h"
#include "media/AudioInputDeviceNode.h"
#include "media/AudioMixerNode.h"
#include "media/AudioOutputDeviceNode.h"
#include "media/AudioOutputNode.h"

namespace talvo::media {

class AudioEngineImpl final : public talvo::AudioEngineImpl {
public:
    explicit AudioEngineImpl(AudioOutputDeviceNode::SchedulerSource scheduler = nullptr);
    // The nodes made by the factory live until here.
    ~AudioEngineImpl() override;

    // Starts SDL audio and the output device node and fixes the format. Without an audio driver
    // or device the engine runs at 44100 Hz with an idle output.
    [[nodiscard]] bool Init() override;
    void Shutdown() override;

    const AudioFormat& GetFormat() const { return format_; }
    const std::optional<FloatPcmType>& GetFloatPCMMediaType() const { return floatType_; }

    // Node factory: every node stays owned by the engine until DestroyNode or the engine's end.
    AudioInputDeviceNode* CreateInputDeviceNode();  // null when there is no capture device
    AudioOutputDeviceNode* GetOutputDeviceNode() { return outputDevice_.get(); }
    AudioMixerNode* CreateMixerNode();
    AudioDelayNodeImpl* CreateDelayNode(int unused);
    AudioOutputNodeImpl* CreateOutputNode(IMediaPort* port);
    // A node the engine did not make is ignored.
    void DestroyNode(AudioNodeImpl* node);
    size_t GetNodeCount() const { return nodes_.size(); }

    [[nodiscard]] bool Connect(AudioNodeImpl& upstream, AudioNodeImpl& downstream);
    void Disconnect(AudioNodeImpl& upstream, AudioNodeImpl& downstream);

    // The factory behind the engine's audio handle, in public handles.
    AudioNode* CreateInputDeviceHandle() override { return HandleOf(CreateInputDeviceNode()); }
    AudioNode* GetOutputDeviceHandle() override { return HandleOf(GetOutputDeviceNode()); }
    AudioNode* CreateMixerHandle() override { return HandleOf(CreateMixerNode()); }
    AudioNode* CreateDelayHandle(int unused) override { return HandleOf(CreateDelayNode(unused)); }
    AudioNode* CreateOutputHandle(IMediaPort* port) override { return HandleOf(CreateOutputNode(port)); }
    void DestroyHandle(AudioNode* handle) override { DestroyNode(FromHandle(handle)); }
    [[nodiscard]] bool ConnectHandles(AudioNode* upstream, AudioNode* downstream) override;
    void DisconnectHandles(AudioNode* upstream, AudioNode* downstream) override;

    // The node behind a public handle.
    static AudioNodeImpl* FromHandle(AudioNode* handle) { return dynamic_cast<AudioNodeImpl*>(handle); }

private:
    bool Owns(const AudioNodeImpl* node) const;
    static AudioNode* HandleOf(AudioNodeImpl* node) { return node != nullptr ? node->GetHandle() : nullptr; }
    template <class Node>
    Node* Keep(std::unique_ptr<Node> node);

    AudioOutputDeviceNode::SchedulerSource scheduler_;
    bool audioStarted_ = false;
    AudioFormat format_;
    std::optional<FloatPcmType> floatType_;
    std::unique_ptr<AudioOutputDeviceNode> outputDevice_;
    std::vector<std::unique_ptr<AudioNodeImpl>> nodes_;
};

// Installs a new graph as the engine's audio implementation and returns it (owned by the engine's
// audio handle).
AudioEngineImpl* InstallAudioEngine();

}  // namespace talvo::media
