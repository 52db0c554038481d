#pragma once
// The typed model handles. Each holds exactly the implementation pointer of RenderModel; the
// accessors that need a concrete model are defined in that model's source file.

#include "render/models/RenderModel.h"

namespace talvo::render {

class ShapeModelImpl;
class UIModelImpl;

class ImageModel : public RenderModel {};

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

class SWFImpostorModel : public RenderModel {};

class ScaledImage : public RenderModel {};

class LoadingProxyModel : public RenderModel {};

}  // namespace talvo::render
