#pragma once
// The process-wide audio engine handle. It owns the platform's audio-engine implementation,
// which the media module installs; until one is installed the handle cannot start. Owners make
// and connect the graph's nodes through it and hold only the nodes' public handles.

#include <memory>

namespace talvo {

class IMediaPort;
namespace media {
struct AudioNode;  // the public handle of a graph node, defined with the graph
}

// The platform side: starts the media framework and the default audio output, and makes the
// graph's nodes. An implementation without a graph makes none.
class AudioEngineImpl {
public:
    virtual ~AudioEngineImpl() = default;
    [[nodiscard]] virtual bool Init() = 0;
    virtual void Shutdown() = 0;

    virtual media::AudioNode* CreateInputDeviceHandle() { return nullptr; }
    virtual media::AudioNode* GetOutputDeviceHandle() { return nullptr; }
    virtual media::AudioNode* CreateMixerHandle() { return nullptr; }
    virtual media::AudioNode* CreateDelayHandle(int) { return nullptr; }
    virtual media::AudioNode* CreateOutputHandle(IMediaPort*) { return nullptr; }
    virtual void DestroyHandle(media::AudioNode*) {}
    [[nodiscard]] virtual bool ConnectHandles(media::AudioNode*, media::AudioNode*) { return false; }
    virtual void DisconnectHandles(media::AudioNode*, media::AudioNode*) {}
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

    // The node factory of the installed graph; null (or false) without one. Nodes stay owned by
    // the graph until DestroyNode or process exit; a handle the graph did not make is ignored.
    media::AudioNode* CreateInputDeviceNode();  // null when there is no capture device
    media::AudioNode* GetOutputDeviceNode();
    media::AudioNode* CreateMixerNode();
    media::AudioNode* CreateDelayNode(int unused);
    media::AudioNode* CreateOutputNode(IMediaPort* port);
    void DestroyNode(media::AudioNode* node);
    // Makes `downstream` receive `upstream`'s sound; false for a pairing the graph refuses.
    [[nodiscard]] bool Connect(media::AudioNode* upstream, media::AudioNode* downstream);
    void Disconnect(media::AudioNode* upstream, media::AudioNode* downstream);

private:
    AudioEngine() = default;

    std::unique_ptr<AudioEngineImpl> impl_;
};

}  // namespace talvo
