#pragma once
// The audio graph's nodes. The engine makes, owns and destroys them; owners hold the public
// handle and connect nodes upstream to downstream. Each kind accepts only certain downstream kinds.

#include <cstdint>

#include "engine/media/AudioNode.h"

namespace talvo::media {

enum class AudioNodeKind : int32_t {
    InputDevice = 0,
    OutputDevice = 1,
    Decoder = 2,
    Mixer = 3,
    Delay = 4,
    Output = 5,
};

// A node of the graph; owners outside the graph hold it as its public handle, the engine's AudioNode.
class AudioNodeImpl : public AudioNode {
public:
    explicit AudioNodeImpl(AudioNodeKind kind) : kind_(kind) {}
    virtual ~AudioNodeImpl() = default;

    // Makes `downstream` receive this node's sound; false for a kind this node does not feed.
    [[nodiscard]] virtual bool Connect(AudioNodeImpl& downstream) = 0;
    virtual void Disconnect(AudioNodeImpl& downstream) = 0;

    AudioNodeKind GetKind() const { return kind_; }
    AudioNode* GetHandle() { return this; }

private:
    AudioNodeKind kind_;
};

}  // namespace talvo::media
