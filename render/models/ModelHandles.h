#pragma once
// The typed model handles. Each holds exactly the implementation pointer of RenderModel; the
// accessors that need a concrete model are defined in that model's source file.

#include "render/backend/RenderImage.h"
#include "render/models/RenderModel.h"

namespace talvo::render {

class ImageResource;
class ScaledImageImpl;
class ShapeModelImpl;
class UIModelImpl;

class ImageModel : public RenderModel {
public:
    ImageResource* GetImageResource() const;
};

class ShapeModel : public RenderModel {
public:
    ShapeModelImpl* GetImpl();
    const ShapeModelImpl* GetImplConst() const;
};

// Points at the text model's inner RenderModelImpl part; GetImpl steps back to the whole model.
class TextModel : public RenderModel {};

class XVGModel : public RenderModel {};

class UIModel : public RenderModel {
public:
    UIModelImpl* GetImpl();
    void Clear();
    bool IsEmpty() const;
    void SetFixedBounds(const TBounds2D<float>& bounds);
};

class SwfImpostorModel : public RenderModel {};

// Drawn wherever a render image can be: the scaled picture's texture once it holds data.
class ScaledImage : public RenderModel, public IRenderImage {
public:
    ScaledImageImpl* GetImpl() const;
    TextureObject* GetTexture() override;
    // The picture's size once it exists, else 1 x 1.
    Size2i GetSize() const override;
};

class LoadingProxyModel : public RenderModel {};

}  // namespace talvo::render
