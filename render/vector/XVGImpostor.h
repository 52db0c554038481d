#pragma once
// The bitmap substitute of an XVG model: a PNG picture of at most 256 pixels on its longer side,
// rendered once by the impostor generator from the tree of the first entity that asks and loaded
// as a file image. A picture left by an earlier run is loaded at once and never rendered again; a
// picture that fails to load stays failed, and the entities keep drawing vectors. Main thread.

#include <memory>

#include "render/core/ImageResourceManager.h"
#include "render/models/FileImage.h"
#include "render/vector/XVGServices.h"
#include "vector/impostor/ImpostorRequests.h"

namespace talvo::render {

using ImpostorGeneratorType = xvg::ImpostorGenerator<EntityImpl>;

class XVGImpostor final : public IXVGImpostor {
public:
    // Sized from the owner's bounds; the picture lives at `pngFile`. The generator is shared so
    // that an impostor outliving the services that made it can still withdraw its request.
    XVGImpostor(EntityImpl& owner, const Path& pngFile, std::shared_ptr<ImpostorGeneratorType> generator);
    ~XVGImpostor() override;

    // Loaded and in a texture now.
    bool IsReady() const override;
    TextureObject* GetTexture() override;
    void AddUser(EntityImpl& entity) override { requests_->RequestImage(entity); }
    void RemoveUser(EntityImpl& entity) override { requests_->RemoveRequester(entity); }
    // Also brings back a picture whose texture the texture cache evicted.
    void Touch() override;
    glm::vec2 GetSize() const override { return requests_->GetGeometry().size; }
    Size2i GetBitmapSize() const override;

    int32_t GetRequestId() const { return requests_->GetRequestId(); }
    bool HasFailed() const override { return image_ == nullptr || image_->IsFailed(); }
    FileImage* GetImage() const { return image_.get(); }

private:
    xvg::ImpostorImageState GetImageState() const;

    std::shared_ptr<ImpostorGeneratorType> generator_;
    ImageResourcePtr<FileImage> image_;
    std::unique_ptr<xvg::ImpostorRequests<EntityImpl>> requests_;
};

}  // namespace talvo::render
