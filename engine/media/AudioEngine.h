#pragma once
// The process-wide audio engine handle. It owns the platform's audio-engine implementation,
// which the media module installs; until one is installed the handle cannot start. Owners make
// and connect the graph's nodes through it and hold only the nodes' public handles.

#include <memory>

#include "engine/media/AudioNode.h"

namespace talvo {

class IMediaPort;

// The platform side: starts the media framework and the default audio output, and makes the
// graph's nodes. An implementation without a graph makes none.
class AudioEngineImpl {
public:
    virtual ~AudioEngineImpl() = default;
    [[nodiscard]] virtual bool Init() = 0;
    virtual void Shutdown() = 0;

    virtual AudioNode* CreateInputDeviceHandle() { return nullptr; }
    virtual AudioNode* GetOutputDeviceHandle() { return nullptr; }
    virtual AudioNode* CreateMixerHandle() { return nullptr; }
    virtual AudioNode* CreateDelayHandle(int) { return nullptr; }
    virtual AudioNode* CreateOutputHandle(IMediaPort*) { return nullptr; }
    virtual void DestroyHandle(AudioNode*) {}
    [[nodiscard]] virtual bool ConnectHandles(AudioNode*, AudioNode*) { return false; }
    virtual void DisconnectHandles(AudioNode*, AudioNode*) {}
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
    AudioNode* CreateInputDeviceNode();  // null when there is no capture device
    AudioNode* GetOutputDeviceNode();
    AudioNode* CreateMixerNode();
    AudioNode* CreateDelayNode(int unused);
    AudioNode* CreateOutputNode(IMediaPort* port);
    void DestroyNode(AudioNode* node);
    // Makes `downstream` receive `upstream`'s sound; false for a pairing the graph refuses.
    [[nodiscard]] bool Connect(AudioNode* upstream, AudioNode* downstream);
    void Disconnect(AudioNode* upstream, AudioNode* downstream);

private:
    AudioEngine() = default;

    std::unique_ptr<AudioEngineImpl> impl_;
};

}  // namespace talvo
