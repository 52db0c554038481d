#pragma once
// The renderer's 3D scenes: where they come from and what draws them into a render context. Their
// drawing lives above the render core and installs itself into the renderer; until it has, the
// renderer makes no 3D scene and a context draws none (both logged).

#include "render/scene/RenderSceneResult.h"
#include "render/scene/ViewState.h"

namespace talvo::render {

class IScene3D;  // render/core/Scene3DInterface.h
class RenderContext;

class Scene3DFactory {
public:
    virtual IScene3D* CreateScene3D() = 0;
    virtual void DestroyScene3D(IScene3D* scene) = 0;
    // `scene` is one this factory made.
    virtual RenderSceneResult RenderScene3D(RenderContext& context, IScene3D& scene, const ViewParams& params) = 0;

protected:
    ~Scene3DFactory() = default;
};

}  // namespace talvo::render
