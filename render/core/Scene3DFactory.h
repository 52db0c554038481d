#pragma once
// Where the renderer's 3D scenes come from. Their drawing lives above the render core and installs
// a factory into the renderer; until one is installed the renderer makes no 3D scene (logged).

namespace talvo::render {

class IScene3D;  // render/core/Scene3DInterface.h

class Scene3DFactory {
public:
    virtual IScene3D* CreateScene3D() = 0;
    virtual void DestroyScene3D(IScene3D* scene) = 0;

protected:
    ~Scene3DFactory() = default;
};

}  // namespace talvo::render
