/*
 * Keeps one entry per sound key in a vector, and each entry owns a channel made by the sound
 * manager. PlayStepSound creates or reuses the key's entry. FadeOut and StopAll only change the
 * entry's flags. Update lowers the volume of fading entries and then gives back the channel of
 * every entry that neither plays nor fades. A stopped sound therefore keeps its channel until the
 * next Update.
 */
#include "viewer/kesto/MultiChannelAudioPlayer.h"

namespace talvo::viewer::kesto {

MultiChannelAudioPlayer::~MultiChannelAudioPlayer() {
    // Channels still held go back to the sound manager; entries that Update already released are
    // no longer in the vector.
    for (Entry& entry : entries_) Release(entry);
}

// Linear search. Keys are unique because PlayStepSound adds an entry only when no entry has the
// key.
MultiChannelAudioPlayer::Entry* MultiChannelAudioPlayer::Find(int32_t key) {
    for (Entry& entry : entries_) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

void MultiChannelAudioPlayer::Release(Entry& entry) {
    entry.channel->Unload();
    soundManager_.DestroyChannel(entry.channel);
    entry.channel = nullptr;
}

void MultiChannelAudioPlayer::PlayStepSound(const StepSoundRequest& request) {
    Entry* entry = Find(request.key);
    if (entry == nullptr) entry = &entries_.emplace_back(Entry{.key = request.key, .channel = soundManager_.CreateChannel()});
    // A new entry has an empty asset, so it loads without unloading first. The same asset again
    // keeps what is loaded and just plays it again.
    if (entry->asset != request.asset) {
        if (!entry->asset.IsEmpty()) entry->channel->Unload();
        entry->channel->Load(request.asset);
    }
    // A sound that is fading is stopped before it replays, and the volume set next undoes what the
    // fade lowered.
    if (entry->fading) entry->channel->Stop();
    entry->channel->SetVolume(static_cast<float>(request.volume));
    entry->channel->SetLooping(request.loop);
    entry->channel->Play();
    entry->playing = true;
    entry->fading = false;
    entry->asset = request.asset;
}

bool MultiChannelAudioPlayer::StopAll() {
    bool allPlaying = true;
    for (Entry& entry : entries_) {
        // Checked before the flags are cleared; every entry stopped here is released by the next
        // Update.
        allPlaying = allPlaying && entry.playing;
        entry.channel->Stop();
        entry.playing = false;
        entry.fading = false;
    }
    return allPlaying;
}

bool MultiChannelAudioPlayer::FadeOut(int32_t key) {
    Entry* entry = Find(key);
    if (entry == nullptr || !entry->playing) return false;
    // Update counts this down. The entry stops counting as playing at once, so a second FadeOut
    // for the key returns false.
    entry->fadeRemaining = kFadeSeconds;
    entry->playing = false;
    entry->fading = true;
    return true;
}

void MultiChannelAudioPlayer::SetChannelVolume(int32_t key, double volume) {
    if (Entry* entry = Find(key)) entry->channel->SetVolume(static_cast<float>(volume));
}

std::vector<int32_t> MultiChannelAudioPlayer::Update(float elapsedSeconds) {
    for (Entry& entry : entries_) {
        if (!entry.fading) continue;
        entry.fadeRemaining -= elapsedSeconds;
        // When the fade ends the channel stops, and with fading cleared the loop below releases it
        // in this same call.
        if (entry.fadeRemaining <= 0.0f) {
            entry.fadeRemaining = 0.0f;
            entry.fading = false;
            entry.channel->Stop();
        } else {
            // From full volume to silence over the fade, whatever the volume was.
            entry.channel->SetVolume(entry.fadeRemaining / kFadeSeconds);
        }
    }
    // Keys are collected first because removing entries while iterating over them would break the
    // loop.
    std::vector<int32_t> released;
    for (const Entry& entry : entries_) {
        if (!entry.playing && !entry.fading) released.push_back(entry.key);
    }
    for (const int32_t key : released) {
        // Looked up again by key each time, because each removal moves the last entry into the
        // freed slot.
        Entry* entry = Find(key);
        Release(*entry);
        // The last entry takes the released one's place.
        if (entry != &entries_.back()) *entry = std::move(entries_.back());
        entries_.pop_back();
    }
    return released;
}

}  // namespace talvo::viewer::kesto
