#pragma once
// Where the sound of on-canvas videos goes: the viewer hands one to the presentation, and each
// video view attaches its player's sound to it. The viewer's own is the null manager, which has no
// output, so videos on the canvas play without sound and their controls show no mute button.

namespace talvo::media {
struct AudioNode;
}

namespace talvo::viewer {

class IAudioManager {
public:
    virtual ~IAudioManager() = default;
    // The node the sources are mixed into; null without an output.
    virtual media::AudioNode* GetAudioOutput() = 0;
    virtual void AttachSource(media::AudioNode* source, bool enabled) = 0;
    virtual void DetachSource(media::AudioNode* source) = 0;
    virtual void UpdateSource(media::AudioNode* source, bool enabled) = 0;
};

class NullAudioManager final : public IAudioManager {
public:
    media::AudioNode* GetAudioOutput() override { return nullptr; }
    void AttachSource(media::AudioNode*, bool) override {}
    void DetachSource(media::AudioNode*) override {}
    void UpdateSource(media::AudioNode*, bool) override {}
};

}  // namespace talvo::viewer
