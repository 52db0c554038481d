#pragma once
// A node of the audio graph as its owners outside the graph see it: a handle they pass back to the
// audio engine and never look into. The graph, made by the media module above the engine, derives
// its nodes from it, so the engine names no type of the layer above.

#include "foundation/base/NonCopyable.h"

namespace talvo {

class AudioNode : private NonCopyable {
public:
    virtual ~AudioNode() = default;

protected:
    AudioNode() = default;
};

}  // namespace talvo
