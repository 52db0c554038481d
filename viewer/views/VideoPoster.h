#pragma once
// What a video object shows on the canvas while its video is not playing there: a black rectangle
// of the object's size, replaced by the video's thumbnail once that has loaded, a turning spinner
// while the video file downloads, and a play button a third of the object's width wide. All of it
// lives in one entity group, which the owning view hands to its base as its render entity; the
// owner may add its own entities (the video's frames, controls) to the group after these.
//
// Without the model maps the poster is all there is: thumbnail, spinner and button need them.
// Main thread only; image and asset callbacks arrive there.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/path/Path.h"
#include "foundation/types/Bounds2D.h"
#include "render/models/ModelHandles.h"
#include "render/models/TiledImage.h"
#include "render/scene/EntityGroup.h"
#include "render/scene/ImageEntity.h"
#include "render/scene/Scene.h"
#include "viewer/assets/observers/Asset.h"
#include "viewer/assets/refs/MediaAsset.h"
#include "viewer/scene/Components.h"
#include "viewer/views/LoadingSpinner.h"
#include "viewer/views/ModelMaps.h"
#include "viewer/views/ShapeViews.h"

namespace talvo::viewer {

class AssetManager;

struct VideoPosterResources {
    render::Scene* scene = nullptr;
    ShapeModelMaker models;
    common::ModelMaps* modelMaps = nullptr;
    // The viewer's own images: images/loading.png and images/youtubestyleplay.png.
    Path resourceFolder;
};

class VideoPoster {
public:
    // `bounds`: the object's local bounds; `type` decides how the thumbnail is fitted.
    VideoPoster(const VideoPosterResources& resources, const TBounds2D<float>& bounds, VideoType type);
    ~VideoPoster();
    VideoPoster(const VideoPoster&) = delete;
    VideoPoster& operator=(const VideoPoster&) = delete;

    render::EntityGroup* GetGroup() const { return group_; }

    // Asks for the video's thumbnail; `settled` runs once, when the thumbnail has loaded, failed,
    // or cannot be asked for (no asset manager, no model maps, no thumbnail for this video).
    void LoadThumbnail(AssetManager* assets, const MediaAsset& media, std::function<void()> settled);
    // At most one spinner, centred, a ninth of the width or a sixth of the height, the smaller.
    void ShowSpinner();
    void RemoveSpinner();
    // The play button over the poster or thumbnail once its image has loaded; shown once.
    void ShowPlayButton();
    // Hides the thumbnail (a playing video covers it) or shows it again; kept for a thumbnail that
    // has not loaded yet.
    void SetThumbnailShown(bool shown);
    // The thumbnail asset is needed in the asset manager's frame `frame`.
    void MarkUsed(int32_t frame);

    render::Entity* GetPosterEntity() const { return posterEntity_; }
    render::ImageEntity* GetThumbnailEntity() const { return thumbnailEntity_; }
    render::ImageEntity* GetButtonEntity() const { return buttonEntity_; }
    common::LoadingSpinner* GetSpinner() const { return spinner_.get(); }

private:
    void OnThumbnailAsset(Asset* asset);
    void OnThumbnailImage(bool loaded);
    void OnButtonImage(bool loaded);
    void Settle();

    VideoPosterResources resources_;
    TBounds2D<float> bounds_;
    VideoType type_;
    render::EntityGroup* group_ = nullptr;
    render::ModelPtr<render::ShapeModel> posterModel_;
    render::Entity* posterEntity_ = nullptr;

    AssetObserver thumbnailAsset_{nullptr, {}};
    std::function<void()> settled_;
    render::TiledImage* thumbnailImage_ = nullptr;
    int32_t thumbnailCallback_ = 0;
    render::ModelPtr<render::ImageModel> thumbnailModel_;
    render::ImageEntity* thumbnailEntity_ = nullptr;
    bool thumbnailShown_ = true;

    render::TiledImage* buttonImage_ = nullptr;
    int32_t buttonCallback_ = 0;
    render::ModelPtr<render::ImageModel> buttonModel_;
    render::ImageEntity* buttonEntity_ = nullptr;

    std::unique_ptr<common::LoadingSpinner> spinner_;
};

}  // namespace talvo::viewer
