/*
 * Loads the model's impostor picture as a file image and hands the rendering of it to an
 * ImpostorRequests object. That object calls back through hooks to read the image's state, start
 * its load or raise its priority. The hooks capture this, so the requests must be destroyed before
 * the image they read. Users are added and removed through the requests, whose geometry also gives
 * the sizes.
 */
#include "render/vector/XVGImpostor.h"

#include "foundation/fs/FileSystem.h"
#include "render/core/Renderer.h"
#include "render/gpu/Image.h"
#include "render/scene/Entity.h"

namespace talvo::render {

XVGImpostor::XVGImpostor(EntityImpl& owner, const Path& pngFile, std::shared_ptr<ImpostorGeneratorType> generator)
    : generator_(std::move(generator)) {
    ImageResourceManager& resources = GetImageResourceManager();
    image_ = resources.MakeOwned(resources.CreateFileImage(pngFile, true, ImageFlag::None));
    FileSystem& files = FileSystem::Get();
    // Checked before the folder is made and passed to the requests, so a picture already on disk
    // is loaded rather than rendered again.
    const bool exists = files.Exists(pngFile);
    // The writer puts the picture into the model's folder, which holds nothing else without bitmaps.
    if (!exists) (void)files.CreateDirectories(pngFile.GetParent());
    xvg::ImpostorRequests<EntityImpl>::Hooks hooks{
        .imageState = [this] { return GetImageState(); },
        .loadImage = [this] {
            if (image_ != nullptr) image_->Load({});
        },
        .prioritizeImageLoad = [this] {
            if (image_ != nullptr) image_->GetImpl()->Touch();
        },
        .centreOf = [](EntityImpl& entity) { return entity.GetDrawnBounds().GetCenter(); },
    };
    // The request geometry is taken from the owner's drawn bounds as they are at construction.
    requests_ = std::make_unique<xvg::ImpostorRequests<EntityImpl>>(*generator_, owner.GetDrawnBounds(), pngFile,
                                                                     std::move(hooks), exists);
}

XVGImpostor::~XVGImpostor() {
    // The pending render goes before the image it would have loaded.
    requests_.reset();
    image_.reset();
}

xvg::ImpostorImageState XVGImpostor::GetImageState() const {
    if (image_ == nullptr) return xvg::ImpostorImageState::Failed;
    // The checks run in this order and the first match wins, so a loaded image reports Loaded
    // before any failed or loading flag is looked at.
    if (image_->IsLoaded()) return xvg::ImpostorImageState::Loaded;
    if (image_->IsFailed()) return xvg::ImpostorImageState::Failed;
    if (image_->IsLoading()) return xvg::ImpostorImageState::Loading;
    return xvg::ImpostorImageState::NotLoaded;
}

bool XVGImpostor::IsReady() const {
    // Both the file image and the image it wraps must report loaded; the first alone is not
    // enough.
    if (image_ == nullptr || !image_->IsLoaded()) return false;
    Image* image = image_->GetImpl()->GetImage();
    return image != nullptr && image->IsLoaded();
}

void XVGImpostor::Touch() {
    if (image_ != nullptr && image_->IsLoaded()) {
        // The file loaded once; its texture may have gone since, and is filled again.
        Image* image = image_->GetImpl()->GetImage();
        if (image != nullptr && !image->IsLoaded()) image->RequestLoad();
        return;
    }
    // The picture has not loaded yet, so its pending request is moved ahead instead.
    requests_->Prioritize();
}

TextureObject* XVGImpostor::GetTexture() { return image_ != nullptr ? image_->GetTexture() : nullptr; }

Size2i XVGImpostor::GetBitmapSize() const {
    const glm::ivec2 pixels = requests_->GetGeometry().pixelSize;
    return Size2i(pixels.x, pixels.y);
}

}  // namespace talvo::render
