#include "viewer/views/OnCanvasVideoView.h"

#include <algorithm>
#include <cstdint>

#include "engine/media/VideoPlayer.h"
#include "foundation/fs/FileSystem.h"
#include "render/core/Renderer.h"
#include "render/gpu/ImageManager.h"
#include "render/models/FileImage.h"
#include "render/models/UIModel.h"
#include "render/models/VideoImage.h"
#include "viewer/assetmanager/AssetManager.h"
#include "viewer/videoui/VideoOverlayLayout.h"
#include "viewer/views/SceneView.h"

namespace talvo::viewer {

namespace {

// The longest an opening video waits at its first frame for the canvas to be drawn complete.
constexpr double kMaxClockHoldSeconds = 5.0;

}  // namespace

OnCanvasVideoView::OnCanvasVideoView(SceneView& sceneView, const VideoPosterResources& resources,
                                     ZVideoEmbedded* object, UIManager* ui, IAudioManager* audio, PlayerMaker make,
                                     PlayerReleaser release)
    : EntityView(object, &sceneView),
      common::VideoPlaybackControllerBase(std::move(make), std::move(release)),
      sceneView_(sceneView),
      renderScene_(resources.scene),
      resources_(resources),
      object_(object),
      poster_(resources, object->GetLocalBounds(), object->videoType),
      ui_(ui),
      audio_(audio),
      objectId_(object->GetId()) {
    group_ = poster_.GetGroup();
    SyncRenderEntity(group_);
    object_->SetVideoObserver(this);
    object_->SetPlaybackController(this);
}

OnCanvasVideoView::~OnCanvasVideoView() {
    if (overlayEntity_ != nullptr) renderScene_->DestroyEntity(overlayEntity_);
    if (videoEntity_ != nullptr) renderScene_->DestroyEntity(videoEntity_);
    if (attachedSource_ != nullptr) audio_->DetachSource(attachedSource_);
    port_.reset();
    ReleaseOverlayTextures();
    object_->SetVideoObserver(nullptr);
    object_->SetPlaybackController(nullptr);
    overlay_.reset();
}

void OnCanvasVideoView::Load(AssetManager* assets) {
    if (state_ != State::NotLoaded) return;
    NotifyLoading();
    // Without downloads (or an asset manager) the poster stays and the video never plays.
    const bool download = object_->IsDownloadEnabled() && assets != nullptr;
    pendingLoads_ = download ? 2 : 1;
    poster_.LoadThumbnail(assets, *object_, [this] {
        object_->SetContentChanged(true);
        LoadStepDone();
    });
    if (!download) return;
    state_ = State::Downloading;
    videoAsset_ = assets->RequestVideo(*object_, [this](Asset* asset) { OnVideoAsset(asset); });
    // A file that is there already answers at once: no spinner for it.
    if (state_ == State::Downloading) poster_.ShowSpinner();
}

void OnCanvasVideoView::LoadStepDone() {
    if (pendingLoads_ > 0 && --pendingLoads_ == 0) FinishLoading();
}

void OnCanvasVideoView::OnVideoAsset(Asset* asset) {
    sceneView_.SetNeedsRedraw(true);
    if (asset != nullptr && asset->GetState() != AssetState::Failed) {
        videoPath_ = asset->streamed ? asset->url : FileSystem::Get().ToNativePath(asset->localPath);
        if (state_ != State::Ready) {
            state_ = State::Ready;
            poster_.RemoveSpinner();
            LoadStepDone();
        }
    } else if (state_ != State::Failed) {
        state_ = State::Failed;
        poster_.RemoveSpinner();
        LoadStepDone();
    }
}

void OnCanvasVideoView::SetResourceMode(int frame) {
    poster_.MarkUsed(frame);
    if (Asset* asset = videoAsset_.GetAsset(); asset != nullptr) asset->SetUsedFrame(frame);
}

bool OnCanvasVideoView::IsAwaitingContent() const {
    // Without its file the poster is all it shows.
    if (state_ != State::Ready) return false;
    if (playPending_) return true;
    return videoEntity_ != nullptr && videoEntity_->IsVisible() && port_ != nullptr &&
           !port_->GetImage()->GetImpl()->HasFrame();
}

std::string OnCanvasVideoView::DescribeContent() const {
    if (videoPath_.empty()) return {};
    const size_t slash = videoPath_.find_last_of('/');
    return slash == std::string::npos ? videoPath_ : videoPath_.substr(slash + 1);
}

TBounds2D<float> OnCanvasVideoView::GetBounds() const {
    return fitted_ ? fittedBounds_ : object_->GetLocalBounds();
}

void OnCanvasVideoView::SyncWithEntity() {
    EntityView::SyncWithEntity();
    if (GetPlayer() == nullptr) {
        if (state_ != State::Ready || videoPath_.empty()) {
            PollState();
            return;
        }
        IVideoPlayer* player = CreatePlayer();
        if (player == nullptr) return;  // no playback service: tried again next frame
        // Frames no larger than the canvas can show: the largest texture, and the viewport's larger
        // side (a video drawn bigger than the window shows no more of its pixels).
        int32_t largest = render::GetImageManager().GetMaxTextureSize();
        const Rect2i viewport = sceneView_.GetViewport();
        const int32_t viewportSide = std::max(viewport.width, viewport.height);
        if (viewportSide > 0) largest = largest > 0 ? std::min(largest, viewportSide) : viewportSide;
        if (largest > 0) player->LimitFrameSize(largest, largest);
        // The player opens the file on its own thread; it is prepared once it is open.
        player->Open(videoPath_);
        prepared_ = false;
    }
    if (!prepared_) {
        if (!Prepare()) {
            // A play kept for a player that cannot open would be waited for in vain.
            if (HasFailed()) playPending_ = false;
            return;
        }
        if (playPending_) Play();
    }

    PollState();
    if (videoEntity_->IsVisible()) {
        // A video that broke shows its poster again; one that stopped before its first frame leaves
        // no picture to wait for.
        if (HasFailed()) {
            videoEntity_->SetVisible(false);
            poster_.SetThumbnailShown(true);
            sceneView_.SetNeedsRedraw(true);
        } else if (!IsPlaying() && !port_->GetImage()->GetImpl()->HasFrame()) {
            videoEntity_->SetVisible(false);
        }
    }
    // The scene view's clock reads 0 until its first frame (the presentation's load updates it at 0),
    // and frames then run on the frame clock: a player that took the 0 would leap by that clock's
    // whole reading at the first frame and end at once. Its clock starts with the first frame time.
    const double time = sceneView_.GetTime();
    const bool hadFrame = port_->GetImage()->GetImpl()->HasFrame();
    const double videoTime = VideoTime(time);
    if (time != 0.0 && GetPlayer()->Update(videoTime, port_.get(), false)) {
        videoEntity_->SetVisible(true);
        sceneView_.SetNeedsRedraw(true);
        if (!hadFrame) {
            heldAt_ = videoTime;
            completeRendersAtHold_ = sceneView_.GetCompleteRenderCount();
        }
    }
    if (overlay_ != nullptr) {
        overlay_->Update(time);
        overlay_->Render();
        if (overlay_->NeedsRedraw()) {
            sceneView_.SetNeedsRedraw(true);
            overlay_->ClearNeedsRedraw();
        }
    }
}

double OnCanvasVideoView::VideoTime(double sceneTime) {
    if (heldAt_ >= 0.0) {
        const bool drawnComplete = sceneView_.GetCompleteRenderCount() > completeRendersAtHold_;
        if (!drawnComplete && sceneTime - clockOffset_ - heldAt_ < kMaxClockHoldSeconds) {
            sceneView_.SetNeedsRedraw(true);
            return heldAt_;
        }
        // Runs on from where it was held.
        clockOffset_ = sceneTime - heldAt_;
        heldAt_ = -1.0;
    }
    return sceneTime - clockOffset_;
}

bool OnCanvasVideoView::Prepare() {
    IVideoPlayer* player = GetPlayer();
    if (!player->IsOpen()) return false;
    const int32_t width = player->GetWidth();
    const int32_t height = player->GetHeight();
    if (width < 1 && height < 1) return false;

    if (AudioNode* source = player->HasAudio(); source != nullptr && audio_ != nullptr && source != attachedSource_) {
        if (attachedSource_ != nullptr) audio_->DetachSource(attachedSource_);
        audio_->AttachSource(source, true);
        attachedSource_ = source;
    }

    // A name no other view's image has.
    port_ = std::make_unique<render::VideoRenderPort>(videoPath_ + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    port_->SetFormat(player->GetInfo());
    if (port_->GetImageModel() == nullptr) return false;
    if (videoEntity_ != nullptr) renderScene_->DestroyEntity(videoEntity_);
    videoEntity_ = renderScene_->CreateImageEntity(port_->GetImageModel());
    videoEntity_->SetAlpha(0.0f);
    videoEntity_->SetVisible(false);
    group_->AddChild(videoEntity_);

    const TBounds2D<float> local = object_->GetLocalBounds();
    fittedBounds_ = common::FitVideo(local.max - local.min, width, height);
    fitted_ = true;
    const glm::vec2 fittedSize = fittedBounds_.max - fittedBounds_.min;

    if (ui_ != nullptr) {
        overlay_ = std::make_unique<common::VideoPlayerUI>(*ui_, fittedSize / common::kOverlayScale,
                                                           audio_ != nullptr && audio_->GetAudioOutput() != nullptr, true, this,
                                                           LoadOverlayTextures(), common::VideoOverlayLayout{});
        if (overlayEntity_ != nullptr) renderScene_->DestroyEntity(overlayEntity_);
        overlayEntity_ = nullptr;
        if (IUIModel* model = overlay_->GetUIModel(); model != nullptr) {
            overlayEntity_ = renderScene_->CreateUIEntity(render::UIModelImpl::FromInterface(model)->GetHandle());
            group_->AddChild(overlayEntity_);
        }
    }

    Affine2D video;
    video.Translate(glm::dvec2(fittedBounds_.min));
    video.Scale(static_cast<double>(fittedSize.x) / width);
    videoEntity_->SetTransform(video);
    if (overlayEntity_ != nullptr) {
        Affine2D overlay;
        overlay.Translate(glm::dvec2(fittedBounds_.min));
        overlay.Scale(static_cast<double>(common::kOverlayScale));
        overlayEntity_->SetTransform(overlay);
    }
    object_->SetContentChanged(true);
    prepared_ = true;
    return true;
}

common::VideoPlayerUI::Textures OnCanvasVideoView::LoadOverlayTextures() {
    // In the overlay's order: play, pause, muted, unmuted, centre play.
    static constexpr std::pair<const char*, const char*> kImages[] = {
        {"__playbutton", "images/play.png"},       {"__pausebutton", "images/pause.png"},
        {"__mutedbutton", "images/muted.png"},     {"__unmutedbutton", "images/unmuted.png"},
        {"__centerplaybutton", "images/play_center.png"}};
    ReleaseOverlayTextures();
    common::VideoPlayerUI::Textures textures{};
    if (resources_.modelMaps == nullptr) return textures;
    for (size_t i = 0; i < textures.size(); ++i) {
        Path file = resources_.resourceFolder;
        file.Append(kImages[i].second);
        render::FileImage* image = resources_.modelMaps->GetFileImage(kImages[i].first, file);
        textures[i] = image;
        // The overlay draws whatever has loaded each frame; the canvas is drawn again when one arrives.
        image->Load([](bool) {});
        overlayImages_.emplace_back(image, 0);
        // 0 when the image had settled already and the listener ran at once.
        overlayImages_[i].second = image->AddStateCallback([this, i](bool) {
            overlayImages_[i].second = 0;
            sceneView_.SetNeedsRedraw(true);
        });
    }
    return textures;
}

void OnCanvasVideoView::ReleaseOverlayTextures() {
    for (const auto& [image, id] : overlayImages_) {
        if (id != 0) image->RemoveStateCallback(id);
    }
    overlayImages_.clear();
}

void OnCanvasVideoView::ShowVideo(bool shown) {
    if (videoEntity_ != nullptr) {
        videoEntity_->SetAlpha(shown ? 1.0f : 0.0f);
        // Shown before its first frame arrives: the canvas then knows a picture is still to come.
        if (shown) videoEntity_->SetVisible(true);
    }
    poster_.SetThumbnailShown(!shown);
}

void OnCanvasVideoView::Play() {
    if (!IsOpen() || !prepared_) {
        // Kept until the player is open and set up for drawing.
        playPending_ = !HasFailed();
        return;
    }
    playPending_ = false;
    ShowVideo(true);
    common::VideoPlaybackControllerBase::Play();
}

void OnCanvasVideoView::Pause() {
    playPending_ = false;
    common::VideoPlaybackControllerBase::Pause();
}

bool OnCanvasVideoView::HandleInputEvent(const InputEvent& event) {
    if (overlayEntity_ == nullptr || overlay_ == nullptr) return false;
    sceneView_.SetNeedsRedraw(true);

    platform::Event copy{};
    copy.type = static_cast<platform::EventType>(event.type);
    copy.mouse.x = event.pointer.x;
    copy.mouse.y = event.pointer.y;
    copy.mouse.dx = event.pointer.dx;
    copy.mouse.dy = event.pointer.dy;
    copy.mouse.wheelY = event.pointer.wheelDelta;
    copy.mouse.buttons = event.pointer.buttons;
    copy.mouse.clicks = event.pointer.clicks;
    if (event.type == CodeOf(platform::EventType::MouseMove)) {
        const glm::dvec2 world = sceneView_.ScreenToWorld(glm::vec2(event.pointer.x, event.pointer.y));
        const glm::dvec2 local = group_->GetTransform().Inverse().TransformPoint(world);
        const glm::dvec2 overlay = overlayEntity_->GetTransform().Inverse().TransformPoint(local);
        copy.mouse.x = static_cast<int32_t>(overlay.x);
        copy.mouse.y = static_cast<int32_t>(overlay.y);
    }
    if (event.type == CodeOf(platform::EventType::MouseLeave)) overlay_->SetLastActivityTime(sceneView_.GetTime());
    if (overlay_->HandleEvent(copy)) return true;

    if (event.type == CodeOf(platform::EventType::MouseUp) && (event.pointer.buttons & platform::kMouseButtonLeft) != 0) {
        if (IsPlaying()) {
            Pause();
        } else if (IsOpen()) {
            Play();
        }
    }
    return false;
}

void OnCanvasVideoView::OnStop() {
    playPending_ = false;
    if (!IsOpen()) return;
    ShowVideo(false);
    // Straight to the player: a stop by navigation does not end the controller's initial state.
    GetPlayer()->Pause();
    GetPlayer()->SeekTo(0);
}

}  // namespace talvo::viewer
