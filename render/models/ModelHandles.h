#pragma once
// The typed model handles. Each holds exactly the implementation pointer of RenderModel; the
// accessors that need a concrete model are defined in that model's source file.

#include <glm/mat3x3.hpp>

#include "render/models/RenderModel.h"

namespace talvo::render {

class ShapeModelImpl;
class TextModelImpl;
class UIModelImpl;

class ImageModel : public RenderModel {};

class ShapeModel : public RenderModel {
public:
    ShapeModelImpl* GetImpl();
    const ShapeModelImpl* GetImplConst() const;
    void SetBitmapFillMatrix(const glm::mat3& matrix);
};

// Points at the text model's inner RenderModelImpl part; GetImpl steps back to the whole model.
class TextModel : public RenderModel {
public:
    TextModelImpl* GetImpl();
    // True when the model is not incremental, else when its first page is complete.
    bool IsReady() const;
};

class XVGModel : public RenderModel {};

class UIModel : public RenderModel {
public:
    UIModelImpl* GetImpl();
    UIModelImpl* GetUIModelImpl();
    void Clear();
    bool IsEmpty() const;
    void SetFixedBounds(const TBounds2D<float>& bounds);
};

class SWFImpostorModel : public RenderModel {
public:
    // The handle of the XVG model the impostor stands for.
    XVGModel* GetXVGModel();
};

class ScaledImage : public RenderModel {};

class LoadingProxyModel : public RenderModel {};

}  // namespace talvo::render
