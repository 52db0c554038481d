#pragma once
// A host whose media players only keep their flags, installed as the process's host service for
// the lifetime of a ScopedPlayerHost (no host afterwards).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/host/HostInterface.h"
#include "foundation/services/Services.h"

namespace talvo::viewer::testing {

// A player that only keeps its flags.
class FlagPlayer final : public MediaPlayer {
public:
    explicit FlagPlayer(int32_t kind) : MediaPlayer(kind) {}
    void Load(const std::string& path) override { loaded = path; }
    void Play() override { playing = true; }
    void Pause() override {}
    void Stop() override { playing = false; }
    void SeekTo(int32_t) override {}
    int32_t GetDuration() override { return 0; }
    int32_t GetPosition() override { return 0; }
    bool IsPlaying() override { return playing; }
    bool IsPaused() override { return false; }
    bool IsLooping() override { return false; }
    bool HasEnded() override { return ended; }
    void SetVolume(float) override {}
    void SetLooping(bool) override {}
    bool Suspend() override { return std::exchange(suspended, true); }
    bool Resume() override { return std::exchange(suspended, false); }
    bool IsSuspended() override { return suspended; }

    std::string loaded;
    bool playing = false;
    bool suspended = false;
    bool ended = false;
};

class PlayerHost final : public HostInterface {
public:
    void OpenURL(const std::string&) override {}
    const char* GetDeviceType() override { return "test"; }
    std::unique_ptr<MediaPlayer> CreateMediaPlayer(int32_t kind) override {
        kinds.push_back(kind);
        auto player = std::make_unique<FlagPlayer>(kind);
        last = player.get();
        return player;
    }
    void SetClipboardData(const std::string&) override {}
    std::string GetClipboardData() override { return {}; }
    bool HasClipboardData() override { return false; }

    std::vector<int32_t> kinds;
    FlagPlayer* last = nullptr;
};

struct ScopedPlayerHost {
    ScopedPlayerHost() {
        RegisterService<HostInterface>([h = host] { return std::static_pointer_cast<HostInterface>(h); });
    }
    ~ScopedPlayerHost() {
        RegisterService<HostInterface>([] { return std::shared_ptr<HostInterface>(); });
    }
    std::shared_ptr<PlayerHost> host = std::make_shared<PlayerHost>();
};

}  // namespace talvo::viewer::testing
