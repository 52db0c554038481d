#pragma once
// What image views need of a tiled-image loader: filling a tiled image with the levels of a media
// asset, wherever they come from.

#include "viewer/assets/refs/MediaAsset.h"

namespace talvo::render {
class TiledImage;
}  // namespace talvo::render

namespace talvo::viewer {

class ITiledImageLoader {
public:
    virtual ~ITiledImageLoader() = default;
    virtual void Load(render::TiledImage* image, const MediaAsset& media) = 0;
};

}  // namespace talvo::viewer
