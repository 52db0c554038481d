#pragma once
// Sound channels that only write what they are asked into one shared log, for the sound manager
// of tests: "c<n>:<operation>" with the channel's number in order of creation.

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/generated/Model.h"
#include "foundation/format/Format.h"
#include "viewer/sound/SoundManager.h"

namespace talvo::viewer::testing {

class FakeSoundChannel final : public ISoundChannel {
public:
    FakeSoundChannel(std::vector<std::string>& log, int number) : log_(log), number_(number) {}
    ~FakeSoundChannel() override { Write("Destroyed"); }

    void Load(const MediaAsset& asset) override {
        asset_ = asset;
        loaded_ = true;
        Write("Load(" + asset.GetOnlineAssetId() + ")");
    }
    void Unload() override {
        asset_ = MediaAsset();
        loaded_ = ready_ = paused_ = false;
        Write("Unload");
    }
    void Play() override {
        ready_ = true;
        paused_ = ended_ = false;
        Write("Play");
    }
    void Pause() override {
        paused_ = ready_;
        Write("Pause");
    }
    void Stop() override {
        ready_ = paused_ = false;
        Write("Stop");
    }
    void SeekTo(int32_t position) override { Write("SeekTo(" + std::to_string(position) + ")"); }
    int32_t GetPosition() override { return position_; }
    bool IsPlaying() override { return ready_ && !paused_ && !ended_; }
    bool IsPaused() override { return paused_; }
    bool IsLooping() override { return looping_; }
    bool IsLoaded() override { return loaded_; }
    bool IsReady() override { return ready_; }
    void SetVolume(float volume) override {
        volume_ = volume;
        Write(format::Format("SetVolume(%.2f)", volume));
    }
    float GetVolume() override { return volume_; }
    void SetLooping(bool looping) override {
        looping_ = looping;
        Write(looping ? "SetLooping(1)" : "SetLooping(0)");
    }
    // What the channel's player reports as its position.
    void SetPosition(int32_t position) { position_ = position; }
    // The sound has played out: the player stays asked to play but no longer plays.
    void End() { ended_ = true; }
    void UpdateChannelVolume() override {}
    MediaAsset GetDescriptor() override { return asset_; }

private:
    void Write(const std::string& what) { log_.push_back("c" + std::to_string(number_) + ":" + what); }

    std::vector<std::string>& log_;
    int number_;
    MediaAsset asset_;
    float volume_ = 1.0f;
    bool loaded_ = false;
    bool ready_ = false;
    bool paused_ = false;
    bool ended_ = false;
    bool looping_ = false;
    int32_t position_ = 0;
};

// A sound manager whose channels write into `log`, numbered from 0; `made`, when given, gets each
// channel in that order.
inline std::unique_ptr<SoundManager> MakeLoggingSoundManager(std::vector<std::string>& log,
                                                             std::vector<FakeSoundChannel*>* made = nullptr) {
    auto count = std::make_shared<int>(0);
    return std::make_unique<SoundManager>([&log, count, made](SoundManager&) {
        auto channel = std::make_unique<FakeSoundChannel>(log, (*count)++);
        if (made != nullptr) made->push_back(channel.get());
        return channel;
    });
}

// A sound asset known by its online id.
inline MediaAsset Sound(const std::string& id) { return MediaAsset("", id, "", ""); }

// Stands in for the asset manager's sound requests: one pending asset per online id, shared by
// every request of that id, with its file at "/sounds/<id>.mp3"; the test moves it on with SetState.
// Ids in `refused` get no asset, as the asset manager gives none for a sound without a URL.
class FakeSoundAssets {
public:
    SoundManager::SoundRequester Requester() {
        return [this](const MediaAsset& media, const std::string& audioType, AssetObserver::Callback callback) {
            requests.push_back(media.GetOnlineAssetId() + "|" + audioType);
            if (refused.contains(media.GetOnlineAssetId())) return AssetObserver(nullptr, std::move(callback));
            std::unique_ptr<Asset>& asset = assets_[media.GetOnlineAssetId()];
            if (asset == nullptr) {
                asset = std::make_unique<Asset>(media.GetOnlineAssetId(),
                                                Path(Root::None, "/sounds/" + media.GetOnlineAssetId() + ".mp3"),
                                                "https://sounds.invalid/" + media.GetOnlineAssetId(), 0, streamed);
            }
            return AssetObserver(asset.get(), std::move(callback));
        };
    }
    void SetState(const std::string& id, AssetState state) { assets_.at(id)->SetState(state); }

    // Registers one document sound record per (online id, media length) pair.
    void Register(SoundManager& sounds, const std::vector<std::pair<std::string, int32_t>>& records) {
        std::vector<tinyzdom2::sound> made(records.size());
        std::vector<const tinyzdom2::HasSound*> list;
        for (size_t i = 0; i < records.size(); ++i) {
            made[i].SetOnlineAssetId(records[i].first);
            made[i].SetMediaLength(records[i].second);
            list.push_back(&made[i]);
        }
        sounds.RegisterSounds(list, Requester());
    }

    std::vector<std::string> requests;  // "<online id>|<audio type>"
    std::set<std::string> refused;
    bool streamed = false;

private:
    std::map<std::string, std::unique_ptr<Asset>> assets_;
};

}  // namespace talvo::viewer::testing
