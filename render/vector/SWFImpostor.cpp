/*
 * Gives an XVG model a bitmap substitute in two steps: a full picture that an SWF picture source
 * converts into a PNG file in the given folder, and a small low-resolution picture drawn in place
 * meanwhile. The constructor requests the conversion, and its callback loads the PNG as a file
 * image once it succeeds. GetImage returns the PNG texture once it is loaded; otherwise it nudges
 * the load or the conversion and returns the low-resolution texture, which the source may draw
 * over several calls. The destructor cancels the request, removes both images and deletes the
 * file.
 */
#include "render/vector/SWFImpostor.h"

#include <cmath>

#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "render/core/Renderer.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"
#include "render/vector/XVGModel.h"

namespace talvo::render {

SWFImpostorImpl::SWFImpostorImpl(XVGModel* xvgModel, int32_t size, int32_t lowResSize, const Path& folder)
    : RenderModelBase(ModelKind::SWFImpostor), impostorPath_(folder), xvgModel_(xvgModel), lowResSize_(lowResSize) {
    // The file name comes from the model's name alone, so two models with the same name in one
    // folder share one path.
    impostorPath_.Append("swf-impostor-" + XVGModelImpl::FromHandle(xvgModel)->GetName() + ".png");
    ISwfPictureSource* converter = GetSwfPictureSource();
    if (converter == nullptr) {
        log::Warn("SWFImpostorImpl: no SWF-to-PNG converter; '%s' shows its low-resolution picture only",
                  impostorPath_);
        return;
    }
    // The callback ignores the model and bounds it is handed; only success matters.
    converter->Request(xvgModel_, size, impostorPath_,
                       [this](XVGModel*, TBounds2D<float>, bool success) { OnConverted(success); });
}

SWFImpostorImpl::~SWFImpostorImpl() {
    if (ISwfPictureSource* converter = GetSwfPictureSource()) converter->Cancel(xvgModel_);
    ImageManager& images = GetImageManager();
    if (pngImage_ != nullptr) images.RemoveImage(pngImage_);
    if (lowResImage_ != nullptr) images.RemoveImage(lowResImage_);
    if (!impostorPath_.IsEmpty()) (void)FileSystem::Get().DeleteFile(impostorPath_);
}

void SWFImpostorImpl::GetBounds(TBounds2D<float>& bounds) const { XVGModelImpl::FromHandle(xvgModel_)->GetBounds(bounds); }

bool SWFImpostorImpl::IsLoaded() const { return pngImage_ != nullptr && pngImage_->IsLoaded(); }

void SWFImpostorImpl::OnConverted(bool success) {
    // A second success after the image exists makes no second image, and a failure leaves GetImage
    // on the low-resolution picture for good.
    if (!success || pngImage_ != nullptr) return;
    pngImage_ = GetImageManager().CreateFileImage(impostorPath_.GetString(), impostorPath_, true, ImageFlag::None);
}

SwfImpostorImage SWFImpostorImpl::GetImage() {
    XVGModelImpl* model = XVGModelImpl::FromHandle(xvgModel_);
    if (!model->IsLoaded()) return {};
    TBounds2D<float> bounds;
    model->GetBounds(bounds);
    const float w = bounds.max.x - bounds.min.x;
    const float h = bounds.max.y - bounds.min.y;
    if (!(w > 0.0f) || !(h > 0.0f)) return {};

    ISwfPictureSource* converter = GetSwfPictureSource();
    // The flag returned with the texture is true only for the converted PNG and false for the
    // low-resolution picture.
    if (pngImage_ != nullptr) {
        if (pngImage_->IsLoaded()) {
            if (TextureObject* texture = pngImage_->GetTexture()) return {texture, true};
        }
        pngImage_->RequestLoad();
    } else if (converter != nullptr) {
        converter->Prioritize(xvgModel_);
    }

    if (lowResImage_ == nullptr) {
        lowResImage_ = GetImageManager().CreateImage(model->GetName() + "-low-res", true, TextureFormat::RGBA8Alt,
                                                     TextureWrap::Clamp, TextureFilter::Linear, ImageFlag::None);
        if (lowResImage_ == nullptr) return {};
    }
    if (lowResImage_->GetTexture() == nullptr) {
        // Never made, or evicted: made again at the current bounds.
        const auto height = static_cast<int32_t>(std::trunc(static_cast<float>(lowResSize_) / (w / h)));
        if (!lowResImage_->Create(lowResSize_, std::max(height, 1), TextureFormat::RGBA8Alt)) return {};
        lowResState_ = LowResState::NotDrawn;
    } else if (lowResState_ == LowResState::Complete) {
        return {lowResImage_->GetTexture(), false};
    }
    if (converter != nullptr) {
        // An Incomplete state asks the source to carry on from its earlier partial draw; an
        // abandoned draw leaves the state as it was, so the next call tries again.
        const LowResDrawResult drawn =
            converter->DrawLowRes(xvgModel_, *lowResImage_, lowResState_ == LowResState::Incomplete);
        if (!drawn.abandoned) lowResState_ = drawn.incomplete ? LowResState::Incomplete : LowResState::Complete;
    }
    return {lowResImage_->GetTexture(), false};
}

SwfImpostorModel* CreateSWFImpostor(ModelManager& models, XVGModel* xvgModel, int32_t size, int32_t lowResSize,
                                    const Path& folder) {
    // A null model gets no impostor, since the constructor reads the model's name.
    if (xvgModel == nullptr) return nullptr;
    return models.Create<SWFImpostorImpl>(xvgModel, size, lowResSize, folder);
}

}  // namespace talvo::render
