#pragma once
// Reads the pyramid description of one mipmap service answer item ("url_mapping" and the JSON
// text "mipmap_desc") into a PackagedMipmapData, strictly: every level has exactly one layout and
// lies in exactly one package, every package has an http(s) URL from the mapping, and tile and
// level sizes stay within what the tile decoders and the tile table can hold. Failures are logged
// at WARN and leave `out` untouched.

#include <cstdint>
#include <string>
#include <unordered_map>

#include <json/value.h>

#include "viewer/tiles/PackagedMipmapData.h"

namespace talvo::viewer {

class CacheDataParser {
public:
    static constexpr int32_t kMaxLevels = 32;
    // Bounds of what a service may describe: a tile is decoded whole, and the tile table of the
    // image holds one slot per tile of every level.
    static constexpr int32_t kMaxTileSize = 4096;
    static constexpr int64_t kMaxTileCount = int64_t{1} << 16;

    [[nodiscard]] static bool Parse(const Json::Value& data, const std::string& url, bool makePot,
                                    PackagedMipmapData& out);

private:
    struct Metadata {
        int32_t border = 0;
        int32_t size = 0;
        image::ImageFileFormat format = image::ImageFileFormat::TGA;
        int32_t levelCount = 0;
    };
    using UrlMapping = std::unordered_map<std::string, std::string>;

    static bool ParseMetadata(const Json::Value& desc, const std::string& url, Metadata& meta);
    static bool ParseLayouts(const Json::Value& desc, const Metadata& meta, PackagedMipmapData& out);
    static bool ParsePackageInfo(const Json::Value& desc, const Metadata& meta, const UrlMapping& mapping,
                                 PackagedMipmapData& out);
};

// http:// or https:// (scheme in any case) followed by a host.
bool IsHttpUrl(const std::string& url);

}  // namespace talvo::viewer
