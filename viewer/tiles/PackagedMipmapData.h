#pragma once
// A ready-made tile pyramid the mipmap cache service holds for one image: the tile file format,
// one layout per level and the zip packages that carry the levels' tiles.

#include <cstdint>
#include <string>
#include <vector>

#include "image/data/ImageTypes.h"
#include "image/tiles/TileLayout.h"

namespace talvo::viewer {

struct PackageInfo {
    std::string url;              // where the package is downloaded from
    std::vector<int32_t> levels;  // the levels whose tiles it holds, in the order listed
    bool operator==(const PackageInfo&) const = default;
};

struct PackagedMipmapData {
    std::string url;        // the original image's URL, as requested
    bool make_pot = false;  // the request's power-of-two flag
    image::ImageFileFormat format = image::ImageFileFormat::TGA;
    std::vector<PackageInfo> packages;
    std::vector<int32_t> levelPackages;       // per level: index into packages
    std::vector<image::TileLayout> layouts;   // per level, level 0 first
    bool operator==(const PackagedMipmapData&) const = default;
};

}  // namespace talvo::viewer
