#pragma once
// The render model that shows an XVG model as a picture instead of as vectors: the installed
// SWF-to-PNG converter renders the model into a PNG file at the size asked for, and once that file
// is written the model loads it as an image. Until then the model offers a low-resolution picture
// that the converter draws on request, possibly over several frames. The picture file lives as long
// as the model.

#include <cstdint>
#include <string>

#include "foundation/path/Path.h"
#include "render/models/ModelManager.h"
#include "render/vector/XVGServices.h"

namespace talvo::render {

class Image;
class TextureObject;

// The picture to draw now, and whether it is the final one (false: draw again later).
struct SwfImpostorImage {
    TextureObject* texture = nullptr;
    bool final = false;
};

class SWFImpostorImpl final : public RenderModelBase<SwfImpostorModel> {
public:
    enum class LowResState : int32_t { NotDrawn = 0, Incomplete = 1, Complete = 2 };

    // Asks the converter for the picture at `size` pixels into folder / "swf-impostor-<model name>.png".
    SWFImpostorImpl(XVGModel* xvgModel, int32_t size, int32_t lowResSize, const Path& folder);
    ~SWFImpostorImpl() override;

    static SWFImpostorImpl* FromHandle(SwfImpostorModel* handle) {
        return static_cast<SWFImpostorImpl*>(handle->GetModelImpl());
    }

    // Called once a frame by the drawer.
    SwfImpostorImage GetImage();

    XVGModel* GetXVGModel() const { return xvgModel_; }
    const Path& GetImpostorPath() const { return impostorPath_; }
    LowResState GetLowResState() const { return lowResState_; }
    Image* GetLowResImage() const { return lowResImage_; }

    void GetBounds(TBounds2D<float>& bounds) const override;
    bool IsLoading() const override { return !IsLoaded(); }
    bool IsLoaded() const override;
    bool HasFailed() const override { return false; }
    void ReleaseGPUResources() override {}
    void Rebuild() override {}

private:
    void OnConverted(bool success);

    Image* lowResImage_ = nullptr;
    Image* pngImage_ = nullptr;
    Path impostorPath_;
    LowResState lowResState_ = LowResState::NotDrawn;
    XVGModel* xvgModel_;
    int32_t lowResSize_;
};

// An impostor of the XVG model in `models`; the XVG model must outlive it.
SwfImpostorModel* CreateSWFImpostor(ModelManager& models, XVGModel* xvgModel, int32_t size, int32_t lowResSize,
                                    const Path& folder);

}  // namespace talvo::render
