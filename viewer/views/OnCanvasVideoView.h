#pragma once
// The view of an embedded video of a topic presentation that plays on the canvas. Until its file
// is there and opened it shows the video's poster (black, then the thumbnail, with a spinner while
// the file downloads). Once the video
// file is there it opens a player of the engine's video-playback service, fits the video into the
// object keeping its aspect ratio, and every frame lets the player draw the due frame into a render
// port whose image is an entity of the view's group; a control overlay is drawn over it when the
// view is given a UI manager. The frames stay hidden until playback is started (by the overlay, a
// click, or the navigation through the object), so the first frame never shows unasked. A play
// the navigation asks for before the player is open (a presentation that starts on the video) is
// kept and honoured once it opens; a pause or stop meanwhile drops it, and so does a player that
// fails to open. While a started video has no frame yet (its player still opening included) its
// picture counts as still to come, so a screenshot waits for it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "viewer/assets/observers/Asset.h"
#include "render/core/VideoRenderPort.h"
#include "render/scene/EntityGroup.h"
#include "render/scene/ImageEntity.h"
#include "render/scene/Scene.h"
#include "viewer/input/CanvasInputTargets.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/views/AudioManager.h"
#include "viewer/videoui/VideoPlaybackController.h"
#include "viewer/videoui/VideoPlayerUI.h"
#include "viewer/views/EntityView.h"
#include "viewer/views/VideoPoster.h"

namespace talvo {
class UIManager;
}

namespace talvo::viewer {

class SceneView;

class OnCanvasVideoView final : public EntityView,
                                public IVideoObserver,
                                public IInputEventView,
                                public common::VideoPlaybackControllerBase {
public:
    enum class State : int32_t { NotLoaded = 0, Downloading = 1, Ready = 2, Failed = 3 };

    // Without a UI manager the video has no overlay; without an audio manager its sound goes nowhere.
    // `make` and `release` stand in for the engine's video-playback service (tests).
    // The overlay's button images come from the poster's model maps and resource folder.
    OnCanvasVideoView(SceneView& sceneView, const VideoPosterResources& resources, ZVideoEmbedded* object,
                      UIManager* ui = nullptr, IAudioManager* audio = nullptr, PlayerMaker make = {},
                      PlayerReleaser release = {});
    ~OnCanvasVideoView() override;

    void Load(AssetManager* assets) override;
    void SyncWithEntity() override;
    TBounds2D<float> GetBounds() const override;
    void SetResourceMode(int frame) override;
    // Asked to play and without a frame yet: while its player opens, and once shown until the first
    // frame arrives.
    bool IsAwaitingContent() const override;
    // The video's file name (or its address when it streams).
    std::string DescribeContent() const override;

    void OnPlay() override { Play(); }
    void OnPause() override { Pause(); }
    void OnStop() override;

    void Play() override;
    void Pause() override;

    // Pointer events over the object, from the canvas interaction: moves reach the overlay in its
    // own units, leaving keeps the controls up for their fade delay, and a primary click the overlay
    // does not take pauses a playing video or plays it. Nothing without an overlay.
    bool HandleInputEvent(const InputEvent& event) override;
    std::string GetViewId() override { return objectId_; }

    State GetState() const { return state_; }
    bool IsPrepared() const { return prepared_; }
    // A play was asked for before the player was open.
    bool IsPlayPending() const { return playPending_; }
    render::ImageEntity* GetVideoEntity() const { return videoEntity_; }
    common::VideoPlayerUI* GetOverlay() const { return overlay_.get(); }
    const VideoPoster& GetPoster() const { return poster_; }

private:
    void OnVideoAsset(Asset* asset);
    bool Prepare();
    void ShowVideo(bool shown);
    void LoadStepDone();
    common::VideoPlayerUI::Textures LoadOverlayTextures();
    void ReleaseOverlayTextures();

    SceneView& sceneView_;
    render::Scene* renderScene_;
    VideoPosterResources resources_;
    ZVideoEmbedded* object_;
    VideoPoster poster_;
    UIManager* ui_;
    IAudioManager* audio_;
    AudioNode* attachedSource_ = nullptr;
    std::string objectId_;
    render::EntityGroup* group_ = nullptr;
    render::ImageEntity* videoEntity_ = nullptr;
    render::Entity* overlayEntity_ = nullptr;
    std::unique_ptr<render::VideoRenderPort> port_;
    std::unique_ptr<common::VideoPlayerUI> overlay_;
    // The overlay's images and the ids of the listeners that redraw once each has loaded.
    std::vector<std::pair<render::FileImage*, int32_t>> overlayImages_;
    AssetObserver videoAsset_{nullptr, {}};
    State state_ = State::NotLoaded;
    // The thumbnail and the video file: the view has loaded once both have settled.
    int32_t pendingLoads_ = 0;
    std::string videoPath_;
    TBounds2D<float> fittedBounds_{glm::vec2(0.0f), glm::vec2(0.0f)};
    // The video's own time: the scene's, less how long the video was held. A play holds it at its
    // first frame until the canvas has been drawn complete with that frame (a few seconds at most),
    // so that a screenshot or a thumbnail, which waits for a complete drawing, shows an opening
    // video at its start rather than wherever it had played on to meanwhile.
    double VideoTime(double sceneTime);
    double clockOffset_ = 0.0;
    double heldAt_ = -1.0;  // the video time the clock is held at; -1 while it runs
    uint64_t completeRendersAtHold_ = 0;
    bool fitted_ = false;
    bool prepared_ = false;
    bool playPending_ = false;
};

}  // namespace talvo::viewer
