/*
 * Loads a video's poster and works out what to play. Load requests the thumbnail and, for a video
 * file with downloads enabled, a video asset. The asset's callback, OnVideoAsset, either records
 * the play target and calls BecomeReady or marks the view Failed. The state moves from NotLoaded
 * to Downloading, then to Ready or Failed. Other video types go straight to Ready with their
 * online id.
 */
#include "viewer/views/VideoView.h"

#include "foundation/fs/FileSystem.h"
#include "viewer/assetmanager/AssetManager.h"
#include "viewer/views/SceneView.h"

namespace talvo::viewer {

VideoView::VideoView(SceneView& sceneView, const VideoPosterResources& resources, ZVideoExternal* object)
    : EntityView(object, &sceneView),
      sceneView_(sceneView),
      object_(object),
      poster_(resources, object->GetLocalBounds(), object->videoType) {
    SyncRenderEntity(poster_.GetGroup());
}

VideoView::~VideoView() = default;

void VideoView::Load(AssetManager* assets) {
    // Makes Load one-shot, so repeat calls do nothing.
    if (state_ != State::NotLoaded) return;
    NotifyLoading();
    poster_.LoadThumbnail(assets, *object_, [this] {
        object_->SetContentChanged(true);
        FinishLoading();
    });
    if (object_->videoType == VideoType::Video) {
        // Without downloads the video file is never fetched: no target, nothing to play.
        if (!object_->IsDownloadEnabled()) return;
        state_ = State::Downloading;
        // With no asset manager, the video counts as a failed download.
        if (assets == nullptr) {
            OnVideoAsset(nullptr);
            return;
        }
        videoAsset_ = assets->RequestVideo(*object_, [this](Asset* asset) { OnVideoAsset(asset); });
        // A file that is there already answers at once: no spinner for it.
        if (state_ == State::Downloading) poster_.ShowSpinner();
        return;
    }
    BecomeReady();
    playTarget_ = object_->GetOnlineAssetId();
}

void VideoView::OnVideoAsset(Asset* asset) {
    sceneView_.SetNeedsRedraw(true);
    // An asset that exists but has failed also goes to the Failed branch, which runs only once.
    if (asset != nullptr && asset->GetState() != AssetState::Failed) {
        // A streamed asset plays from its URL; any other asset plays from its local file,
        // converted to a native path.
        playTarget_ = asset->streamed ? asset->url : FileSystem::Get().ToNativePath(asset->localPath);
        BecomeReady();
    } else if (state_ != State::Failed) {
        state_ = State::Failed;
        poster_.RemoveSpinner();
    }
}

void VideoView::BecomeReady() {
    if (state_ == State::Ready) return;
    state_ = State::Ready;
    poster_.RemoveSpinner();
    if (ShouldShowPlayButton()) poster_.ShowPlayButton();
}

void VideoView::SetResourceMode(int frame) {
    poster_.MarkUsed(frame);
    // Passes the frame on to the video asset, if one was requested, as well as to the poster.
    if (Asset* asset = videoAsset_.GetAsset(); asset != nullptr) asset->SetUsedFrame(frame);
}

}  // namespace talvo::viewer
