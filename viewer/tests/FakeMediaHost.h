#pragma once
// A media-player factory whose players only keep their flags, installed as the process's factory
// for the lifetime of a ScopedPlayerFactory (none afterwards).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/media/MediaPlayerFactory.h"

namespace talvo::viewer::testing {

// A player that only keeps its flags, and writes every command it gets into `calls`.
class FlagPlayer final : public MediaPlayer {
public:
    explicit FlagPlayer(MediaPlayerKind kind) : MediaPlayer(kind) {}
    void Load(const std::string& path) override {
        loaded = path;
        calls.push_back("Load(" + path + ")");
    }
    void Play() override {
        playing = true;
        ++plays;
        calls.push_back("Play");
    }
    void Pause() override { calls.push_back("Pause"); }
    void Stop() override {
        playing = false;
        calls.push_back("Stop");
    }
    void SeekTo(int32_t position) override { calls.push_back("SeekTo(" + std::to_string(position) + ")"); }
    int32_t GetDuration() override { return 0; }
    int32_t GetPosition() override { return 0; }
    bool IsPlaying() override { return playing; }
    bool IsPaused() override { return false; }
    bool IsLooping() override { return false; }
    bool HasEnded() override { return ended; }
    void SetVolume(float volume) override {
        calls.push_back("SetVolume(" + std::to_string(static_cast<int>(volume * 100.0f + 0.5f)) + "%)");
    }
    void SetLooping(bool) override {}
    bool Suspend() override { return std::exchange(suspended, true); }
    bool Resume() override { return std::exchange(suspended, false); }
    bool IsSuspended() override { return suspended; }

    std::string loaded;
    std::vector<std::string> calls;
    bool playing = false;
    bool suspended = false;
    bool ended = false;
    int plays = 0;
};

// Records the kinds asked for and keeps the last player it made.
class PlayerFactory final : public MediaPlayerFactory {
public:
    std::unique_ptr<MediaPlayer> CreatePlayer(MediaPlayerKind kind) override {
        kinds.push_back(kind);
        auto player = std::make_unique<FlagPlayer>(kind);
        last = player.get();
        return player;
    }

    std::vector<MediaPlayerKind> kinds;
    FlagPlayer* last = nullptr;
};

struct ScopedPlayerFactory {
    ScopedPlayerFactory() {
        auto made = std::make_unique<PlayerFactory>();
        factory = made.get();
        SetMediaPlayerFactory(std::move(made));
    }
    ~ScopedPlayerFactory() { SetMediaPlayerFactory(nullptr); }
    PlayerFactory* factory = nullptr;
};

}  // namespace talvo::viewer::testing
