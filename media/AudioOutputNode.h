#pragma once
// The graph's leaf nodes without sound of their own: the output node hands mixed buffers to a
// media port; the delay node is made on request and carries nothing.

#include "media/AudioNode.h"
#include "engine/media/MediaPort.h"

namespace talvo::media {

class AudioOutputNodeImpl final : public AudioNodeImpl {
public:
    // The port is not owned and must outlive the node.
    explicit AudioOutputNodeImpl(IMediaPort* port) : AudioNodeImpl(AudioNodeKind::Output), port_(port) {}

    bool Connect(AudioNodeImpl&) override { return false; }
    void Disconnect(AudioNodeImpl&) override {}

    // Called by the mixing thread once a period.
    void PutFrame(const MediaFrame& frame) {
        if (port_ != nullptr) port_->OnFrame(frame);
    }

private:
    IMediaPort* port_;
};

class AudioDelayNodeImpl final : public AudioNodeImpl {
public:
    AudioDelayNodeImpl() : AudioNodeImpl(AudioNodeKind::Delay) {}

    bool Connect(AudioNodeImpl&) override { return false; }
    void Disconnect(AudioNodeImpl&) override {}
};

}  // namespace talvo::media
