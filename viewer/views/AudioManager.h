#pragma once
// Where the sound of on-canvas videos goes: the viewer hands one to the presentation, and each
// video view attaches its player's sound to it. The viewer's own is the null manager, which has no
// output, so videos on the canvas play without sound and their controls show no mute button.

#include "engine/media/AudioNode.h"

namespace talvo::viewer {

class IAudioManager {
public:
    virtual ~IAudioManager() = default;
    // The node the sources are mixed into; null without an output.
    virtual AudioNode* GetAudioOutput() = 0;
    virtual void AttachSource(AudioNode* source, bool enabled) = 0;
    virtual void DetachSource(AudioNode* source) = 0;
    virtual void UpdateSource(AudioNode* source, bool enabled) = 0;
};

class NullAudioManager final : public IAudioManager {
public:
    AudioNode* GetAudioOutput() override { return nullptr; }
    void AttachSource(AudioNode*, bool) override {}
    void DetachSource(AudioNode*) override {}
    void UpdateSource(AudioNode*, bool) override {}
};

}  // namespace talvo::viewer
