#pragma once
// Anything that can be drawn as a texture: images of the image manager, offscreen render contexts.

#include "foundation/types/IntegerGeometry.h"

namespace talvo::render {

class TextureObject;

class IRenderImage {
public:
    virtual ~IRenderImage() = default;
    // The texture to draw, made or refreshed on demand; null when there is none.
    virtual TextureObject* GetTexture() = 0;
    // Size in pixels.
    virtual Size2i GetSize() const = 0;
};

}  // namespace talvo::render
