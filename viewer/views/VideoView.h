#pragma once
// The view of a video that does not play on the canvas (a YouTube or Vimeo video, or a video file
// of a presentation without on-canvas playback): a poster of the object's size, the video's
// thumbnail in its place once loaded, a spinner while a video file downloads and a play button once
// the video can be played. It plays nothing itself: the navigation takes its video type and play
// target (the online id of a YouTube or Vimeo video, the downloaded file or the streamed URL of a
// video file) and hands them to the host's players.

#include <cstdint>
#include <string>

#include "viewer/assets/observers/Asset.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/VideoSource.h"
#include "viewer/views/EntityView.h"
#include "viewer/views/VideoPoster.h"

namespace talvo::viewer {

class SceneView;

class VideoView final : public EntityView, public IVideoSource {
public:
    enum class State : int32_t { NotLoaded = 0, Downloading = 1, Ready = 2, Failed = 3 };

    VideoView(SceneView& sceneView, const VideoPosterResources& resources, ZVideoExternal* object);
    ~VideoView() override;

    // Once: the thumbnail, and the file of a video file where downloads are allowed.
    void Load(AssetManager* assets) override;
    TBounds2D<float> GetBounds() const override { return object_->GetLocalBounds(); }
    bool IsAsyncLoaded() const override { return true; }
    void SetResourceMode(int frame) override;

    int32_t GetVideoType() const override { return static_cast<int32_t>(object_->videoType); }
    std::string GetVideoUrl() const override { return playTarget_; }
    bool ShouldShowPlayButton() const { return object_->IsPlayButtonShown(); }

    State GetState() const { return state_; }
    const VideoPoster& GetPoster() const { return poster_; }

private:
    void OnVideoAsset(Asset* asset);
    void BecomeReady();

    SceneView& sceneView_;
    ZVideoExternal* object_;
    VideoPoster poster_;
    AssetObserver videoAsset_{nullptr, {}};
    State state_ = State::NotLoaded;
    std::string playTarget_;
};

}  // namespace talvo::viewer
