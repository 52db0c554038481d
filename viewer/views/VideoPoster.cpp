/*
 * Builds what a video object shows while its video is not playing, all inside one entity group. A
 * black rectangle is made at construction and is replaced by the thumbnail image once that loads;
 * an optional spinner and a play button draw above it. LoadThumbnail requests the thumbnail asset
 * and then its image, and when the image reports its state the thumbnail is fitted and shown, the
 * rectangle is destroyed, and the stored settled callback runs once. Image callbacks capture this,
 * so their ids are kept and cleared as they fire, and the destructor removes only those still
 * registered.
 */
#include "viewer/views/VideoPoster.h"

#include <algorithm>

#include <glm/mat2x2.hpp>

#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "render/models/ImageModel.h"
#include "viewer/assetmanager/AssetManager.h"

namespace talvo::viewer {

namespace {

constexpr const char* kButtonKey = "__play_button";
constexpr const char* kButtonFile = "images/youtubestyleplay.png";

// The rectangle is filled black, w × h, and centred on the origin, so it covers centred local
// bounds.
std::unique_ptr<render::Shape2D> BlackRectangle(float w, float h) {
    auto shape = render::Shape2D::Create();
    shape->CloseAndSetStyle(render::FillStyle(Color{0.0f, 0.0f, 0.0f, 1.0f}));
    shape->MoveTo(-w / 2.0, -h / 2.0);
    shape->LineTo(w / 2.0, -h / 2.0);
    shape->LineTo(w / 2.0, h / 2.0);
    shape->LineTo(-w / 2.0, h / 2.0);
    shape->LineTo(-w / 2.0, -h / 2.0);
    shape->EndContour();
    return shape;
}

// Scaled by (sx, sy) about the image's centre, which lands on the object's origin.
Affine2D CentredScale(Size2i image, double sx, double sy) {
    // The translation puts the scaled image's centre at the origin: a 640 × 360 image scaled by
    // 0.5 moves by (-160, -90).
    return Affine2D(glm::dmat2(sx, 0.0, 0.0, sy), glm::dvec2(-image.width / 2.0 * sx, -image.height / 2.0 * sy));
}

}  // namespace

VideoPoster::VideoPoster(const VideoPosterResources& resources, const TBounds2D<float>& bounds, VideoType type)
    : resources_(resources), bounds_(bounds), type_(type) {
    render::Scene& scene = *resources_.scene;
    // The group is created first so every later entity can join it, and the poster is its first
    // child.
    group_ = scene.CreateEntityGroup();
    posterModel_ = resources_.models.Make(BlackRectangle(bounds.GetWidth(), bounds.GetHeight()));
    posterEntity_ = scene.CreateEntity(posterModel_.get());
    group_->AddChild(posterEntity_);
}

VideoPoster::~VideoPoster() {
    // The spinner is released first, while the group it is attached to still exists.
    spinner_.reset();
    // Callbacks still registered capture this, so they are removed before the poster goes away.
    if (thumbnailCallback_ != 0) thumbnailImage_->RemoveStateCallback(thumbnailCallback_);
    if (buttonCallback_ != 0) buttonImage_->RemoveStateCallback(buttonCallback_);
    render::Scene& scene = *resources_.scene;
    if (buttonEntity_ != nullptr) scene.DestroyEntity(buttonEntity_);
    if (thumbnailEntity_ != nullptr) scene.DestroyEntity(thumbnailEntity_);
    if (posterEntity_ != nullptr) scene.DestroyEntity(posterEntity_);
    scene.DestroyEntity(group_);
    buttonModel_.reset();
    thumbnailModel_.reset();
    posterModel_.reset();
}

void VideoPoster::LoadThumbnail(AssetManager* assets, const MediaAsset& media, std::function<void()> settled) {
    // The callback is stored before any early return so Settle can run it even when nothing is
    // requested.
    settled_ = std::move(settled);
    if (assets == nullptr || resources_.modelMaps == nullptr) {
        Settle();
        return;
    }
    thumbnailAsset_ = assets->RequestVideoThumbnail(media, static_cast<AssetVideoType>(type_), [this, media](Asset* asset) {
        // A missing or failed asset settles without a thumbnail, and the black rectangle stays.
        if (asset == nullptr || asset->GetState() == AssetState::Failed) {
            Settle();
            return;
        }
        thumbnailImage_ = resources_.modelMaps->GetOrLoadImage(GetMediaAssetCacheName(media), asset->localPath);
        OnThumbnailAsset(asset);
    });
}

void VideoPoster::OnThumbnailAsset(Asset*) {
    render::ModelManager& models = *resources_.models.models;
    thumbnailModel_ = models.MakeOwned(render::CreateImageModel(models, thumbnailImage_));
    thumbnailEntity_ = resources_.scene->CreateImageEntity(thumbnailModel_.get());
    // The thumbnail stays hidden and transparent until its image's size is known, and it sits just
    // after the poster so it draws over it.
    thumbnailEntity_->SetAlpha(0.0f);
    thumbnailEntity_->SetVisible(false);
    group_->InsertChildAfter(posterEntity_, thumbnailEntity_);
    thumbnailCallback_ = thumbnailImage_->AddStateCallback([this](bool loaded) {
        // The id is cleared as the callback fires so the destructor does not remove a callback
        // already consumed.
        thumbnailCallback_ = 0;
        OnThumbnailImage(loaded);
    });
    thumbnailImage_->Touch();
}

void VideoPoster::OnThumbnailImage(bool loaded) {
    const Size2i size = thumbnailImage_->GetSize();
    // A 1 × 1 or empty image counts as no thumbnail. Bounds of 320 × 180 and an image of 640 × 360
    // give sy 0.5; except for VideoType::Vimeo, sx reuses sy, which keeps the aspect ratio.
    if (loaded && size.width > 1 && size.height > 1) {
        const double sy = bounds_.GetHeight() / size.height;
        const double sx = type_ == VideoType::Vimeo ? bounds_.GetWidth() / size.width : sy;
        thumbnailEntity_->SetTransform(CentredScale(size, sx, sy));
        // This honours a SetThumbnailShown call made before the image loaded.
        thumbnailEntity_->SetAlpha(thumbnailShown_ ? 1.0f : 0.0f);
        thumbnailEntity_->SetVisible(true);
        // The thumbnail takes the poster's place.
        resources_.scene->DestroyEntity(posterEntity_);
        posterEntity_ = nullptr;
    }
    // It settles whether or not the image loaded.
    Settle();
}

void VideoPoster::Settle() {
    if (!settled_) return;
    // The callback is moved out and cleared before the call, so a Settle or LoadThumbnail reached
    // from inside it starts clean and it runs only once.
    std::function<void()> settled = std::move(settled_);
    settled_ = nullptr;
    settled();
}

void VideoPoster::SetThumbnailShown(bool shown) {
    thumbnailShown_ = shown;
    // The alpha is applied only once the thumbnail has replaced the poster; before that the flag
    // waits in thumbnailShown_.
    if (thumbnailEntity_ != nullptr && posterEntity_ == nullptr) thumbnailEntity_->SetAlpha(shown ? 1.0f : 0.0f);
}

void VideoPoster::ShowSpinner() {
    if (spinner_ != nullptr || resources_.modelMaps == nullptr) return;
    spinner_ = std::make_unique<common::LoadingSpinner>(*resources_.scene, *resources_.modelMaps,
                                                        resources_.resourceFolder, *resources_.models.models);
    // Bounds of 900 × 300 give min(100, 50) = 50.
    spinner_->SetSize(std::min(bounds_.GetWidth() * 0.11111111, bounds_.GetHeight() * 0.16666667));
    spinner_->AttachTo(group_);
}

void VideoPoster::RemoveSpinner() { spinner_.reset(); }

void VideoPoster::ShowPlayButton() {
    // Once buttonImage_ is set, later calls do nothing, so the button is made at most once.
    if (buttonImage_ != nullptr || resources_.modelMaps == nullptr) return;
    Path file = resources_.resourceFolder;
    file.Append(kButtonFile);
    buttonImage_ = resources_.modelMaps->GetOrLoadImage(kButtonKey, file);
    render::ModelManager& models = *resources_.models.models;
    buttonModel_ = models.MakeOwned(render::CreateImageModel(models, buttonImage_));
    buttonCallback_ = buttonImage_->AddStateCallback([this](bool loaded) {
        buttonCallback_ = 0;
        OnButtonImage(loaded);
    });
    buttonImage_->Touch();
}

void VideoPoster::OnButtonImage(bool loaded) {
    const Size2i size = buttonImage_->GetSize();
    if (!loaded || size.width <= 0 || size.height <= 0) return;
    buttonEntity_ = resources_.scene->CreateImageEntity(buttonModel_.get());
    // The button is a third of the object's width: bounds 900 wide and an image 128 wide give a
    // scale of 300/128 ≈ 2.34 on both axes.
    const double scale = bounds_.GetWidth() * 0.33333334 / size.width;
    buttonEntity_->SetTransform(CentredScale(size, scale, scale));
    // It is added last, so it draws above the entities already in the group.
    group_->AddChild(buttonEntity_);
}

void VideoPoster::MarkUsed(int32_t frame) {
    // Nothing happens until the thumbnail request has an asset.
    if (Asset* asset = thumbnailAsset_.GetAsset(); asset != nullptr) asset->SetUsedFrame(frame);
}

}  // namespace talvo::viewer
