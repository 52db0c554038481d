#pragma once
// The audio graph's nodes. The engine makes, owns and destroys them; owners hold the public
// handle and connect nodes upstream to downstream. Each kind accepts only certain downstream kinds.

#include <cstdint>

#include "foundation/base/NonCopyable.h"

namespace talvo::media {

enum class AudioNodeKind : int32_t {
    InputDevice = 0,
    OutputDevice = 1,
    Decoder = 2,
    Mixer = 3,
    Delay = 4,
    Output = 5,
};

class AudioNodeImpl;

// The public handle of a node; it points back at the node.
struct AudioNode {
    AudioNodeImpl* node = nullptr;
};

class AudioNodeImpl : private NonCopyable {
public:
    explicit AudioNodeImpl(AudioNodeKind kind) : kind_(kind), handle_{this} {}
    virtual ~AudioNodeImpl() = default;

    // Makes `downstream` receive this node's sound; false for a kind this node does not feed.
    [[nodiscard]] virtual bool Connect(AudioNodeImpl& downstream) = 0;
    virtual void Disconnect(AudioNodeImpl& downstream) = 0;

    AudioNodeKind GetKind() const { return kind_; }
    AudioNode* GetHandle() { return &handle_; }

private:
    AudioNodeKind kind_;
    AudioNode handle_;
};

}  // namespace talvo::media
