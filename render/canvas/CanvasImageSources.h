#pragma once
// The texture of an image resource for one draw: asking for it starts loading a file image that
// has not started, and brings back a cache-managed texture that was evicted.

#include "foundation/types/IntegerGeometry.h"
#include "render/backend/UniformBlocks.h"

namespace talvo::render {

class EntityImpl;
class ImageResourceImpl;
class TextureObject;

struct ImageTexture {
    TextureObject* texture = nullptr;  // null while there is none to draw
    Size2i size{1, 1};                 // the picture's size in pixels
};

// File, data and video images; other kinds (tiled, animated) have their own drawing.
ImageTexture AcquireImageTexture(ImageResourceImpl& resource);

// The entity's world colour transform with its world alpha in the alpha scale.
ColorTransformBlock EntityColorUniforms(EntityImpl& entity);

}  // namespace talvo::render
