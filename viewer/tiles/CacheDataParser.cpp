/*
 * Validates one mipmap cache answer item and converts it into a PackagedMipmapData in three
 * ordered passes that share a Metadata. ParseMetadata reads the tile parameters, format and level
 * count, ParseLayouts fills one layout per level, and ParsePackageInfo ties every level to one
 * package and its URL. Parse first collects the name-to-URL mapping and parses the embedded
 * description text as strict JSON. Tile size, border, level count and the total tile count are all
 * bounded.
 */
#include "viewer/tiles/CacheDataParser.h"

#include <algorithm>
#include <bitset>
#include <cctype>

#include "foundation/log/Log.h"
#include "foundation/serial/JsonMember.h"
#include "foundation/serial/JsonText.h"
#include "foundation/url/URLCoding.h"

namespace talvo::viewer {

using serial::JsonMember;

namespace {

// The match is exact and case-sensitive against the four names; format is written only on a match,
// so an unknown name leaves it unchanged.
bool ParseFormat(const std::string& text, image::ImageFileFormat& format) {
    static constexpr struct {
        const char* name;
        image::ImageFileFormat format;
    } kFormats[] = {{"TGA", image::ImageFileFormat::TGA},
                    {"JPEG", image::ImageFileFormat::JPEG},
                    {"PNG", image::ImageFileFormat::PNG},
                    {"GIF", image::ImageFileFormat::GIF}};
    for (const auto& entry : kFormats) {
        if (text == entry.name) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

// Counts the tiles of a width x height level when each tile advances by its content, size -
// 2*border, which ParseMetadata keeps at 1 or more. Example: 1000 x 500 with size 256 and border 1
// gives step 254, x = 997/254 + 1 = 4 and y = 497/254 + 1 = 2, so 8 tiles. The max keeps tiny
// levels at one tile, where the numerator goes negative.
int64_t TileCountOf(int32_t width, int32_t height, int32_t size, int32_t border) {
    const int64_t step = size - 2 * border;
    const int64_t x = std::max<int64_t>((int64_t{width} - 1 - 2 * border) / step + 1, 1);
    const int64_t y = std::max<int64_t>((int64_t{height} - 1 - 2 * border) / step + 1, 1);
    return x * y;
}

}  // namespace

bool IsHttpUrl(const std::string& url) {
    std::string scheme = url.substr(0, std::min(url.find("://"), url.size()));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return false;
    const size_t host = scheme.size() + 3;
    return url.size() > host && url.compare(scheme.size(), 3, "://") == 0 && url[host] != '/';
}

bool CacheDataParser::Parse(const Json::Value& data, const std::string& url, bool makePot, PackagedMipmapData& out) {
    const Json::Value& urlMapping = JsonMember(data, "url_mapping");
    const Json::Value& descText = JsonMember(data, "mipmap_desc");
    if (!urlMapping.isArray() || !descText.isString()) return false;

    UrlMapping mapping;
    for (const Json::Value& entry : urlMapping) {
        const Json::Value& packageUrl = JsonMember(entry, "url");
        const Json::Value& name = JsonMember(entry, "name");
        if (!packageUrl.isString() || !name.isString()) {
            log::Warn("CacheDataParser::Parse: Invalid url mapping format response for image: %s", UrlForLog(url));
            return false;
        }
        mapping[name.asString()] = packageUrl.asString();
    }

    Json::Value desc;
    std::string error;
    if (!serial::ParseJsonStrict(descText.asString(), desc, error)) {
        log::Warn("CacheDataParser::Parse: Invalid mipmap metadata json in response for image: %s", UrlForLog(url));
        return false;
    }

    Metadata meta;
    // The passes must run in this order: the layout and package passes both read the level count
    // and tile parameters that ParseMetadata put in meta.
    PackagedMipmapData result;
    if (!ParseMetadata(desc, url, meta) || !ParseLayouts(desc, meta, result) ||
        !ParsePackageInfo(desc, meta, mapping, result)) {
        return false;
    }
    result.url = url;
    result.make_pot = makePot;
    result.format = meta.format;
    out = std::move(result);
    return true;
}

bool CacheDataParser::ParseMetadata(const Json::Value& desc, const std::string& url, Metadata& meta) {
    const Json::Value& params = JsonMember(desc, "tile_params");
    const Json::Value& border = JsonMember(params, "border");
    const Json::Value& size = JsonMember(params, "size");
    const Json::Value& format = JsonMember(params, "mipmap_format");
    const Json::Value& levels = JsonMember(desc, "levels");
    if (!border.isInt() || !size.isInt() || !levels.isArray() || !JsonMember(desc, "packages").isArray() ||
        !format.isString()) {
        log::Warn("CacheDataParser::ParseMetadata: invalid metadata format in response for item: %s", UrlForLog(url));
        return false;
    }
    if (!ParseFormat(format.asString(), meta.format)) {
        log::Warn("CacheDataParser::ParseMetadata: invalid mipmap format value in response for item: %s", UrlForLog(url));
        return false;
    }
    if (levels.empty()) {
        log::Warn("CacheDataParser::ParseMetadata: empty levels array response for image: %s", UrlForLog(url));
        return false;
    }
    meta.border = border.asInt();
    meta.size = size.asInt();
    // Tiles must have content between their borders and stay decodable whole.
    if (meta.border < 0 || meta.size > kMaxTileSize || meta.size - 2 * meta.border < 1) {
        log::Warn("CacheDataParser::ParseMetadata: tile parameters out of range in response for item: %s", UrlForLog(url));
        return false;
    }
    // Capping at kMaxLevels + 1 keeps the count small while still letting ParseLayouts see that
    // there are too many levels.
    meta.levelCount = static_cast<int32_t>(std::min<Json::ArrayIndex>(levels.size(), kMaxLevels + 1));
    return true;
}

bool CacheDataParser::ParseLayouts(const Json::Value& desc, const Metadata& meta, PackagedMipmapData& out) {
    // With 32 or fewer entries, levelCount equals the entry count, and each passing entry claims a
    // distinct index below it, so success means every level got exactly one layout.
    std::bitset<kMaxLevels> seen;
    int64_t tiles = 0;
    out.layouts.assign(static_cast<size_t>(std::min(meta.levelCount, kMaxLevels)), image::TileLayout());
    for (const Json::Value& entry : JsonMember(desc, "levels")) {
        const Json::Value& level = JsonMember(entry, "level");
        const Json::Value& layout = JsonMember(entry, "layout");
        const Json::Value& width = JsonMember(layout, "width");
        const Json::Value& height = JsonMember(layout, "height");
        if (!level.isInt() || !width.isInt() || !height.isInt()) return false;
        const int32_t index = level.asInt();
        const int32_t w = width.asInt();
        const int32_t h = height.asInt();
        // More than 32 levels can never pass: the set of seen levels is 32 wide.
        const bool valid = index >= 0 && index < meta.levelCount && index < kMaxLevels && !seen.test(size_t(index)) &&
                           w >= 1 && h >= 1;
        if (valid) tiles += TileCountOf(w, h, meta.size, meta.border);
        // The running total is checked after each level, so parsing stops as soon as the levels
        // together pass kMaxTileCount; int64 holds any single level's count plus a total that is
        // still within the limit.
        if (!valid || tiles > kMaxTileCount) {
            log::Warn("CacheDataParser::ParseLayouts: invalid values in layouts.");
            return false;
        }
        seen.set(static_cast<size_t>(index));
        out.layouts[static_cast<size_t>(index)] = image::TileLayout(w, h, meta.size, meta.border);
    }
    return true;
}

bool CacheDataParser::ParsePackageInfo(const Json::Value& desc, const Metadata& meta, const UrlMapping& mapping,
                                       PackagedMipmapData& out) {
    const Json::Value& packages = JsonMember(desc, "packages");
    // ParseLayouts has already failed for more than 32 levels, so every level index here fits the
    // 32-bit sets.
    const auto levelCount = static_cast<size_t>(meta.levelCount);
    std::bitset<kMaxLevels> assigned;
    out.packages.assign(packages.size(), PackageInfo());
    // On success every level's entry has been overwritten below, because the count check at the
    // end fails otherwise, so the 0 fill is never read.
    out.levelPackages.assign(levelCount, 0);
    for (Json::ArrayIndex j = 0; j < packages.size(); ++j) {
        const Json::Value& name = JsonMember(packages[j], "pkg");
        const Json::Value& levels = JsonMember(packages[j], "levels");
        // A package may list no levels; it stays in packages with its URL, and no level points at
        // it.
        if (!name.isString() || !levels.isArray()) return false;
        auto found = mapping.find(name.asString());
        if (found == mapping.end()) {
            log::Warn("CacheDataParser::ParsePackageInfo: local path without url mapping in packages");
            return false;
        }
        // The answer chooses where we download from: only the web, never a local file or another scheme.
        if (!IsHttpUrl(found->second)) {
            log::Warn("CacheDataParser::ParsePackageInfo: package url is not http or https");
            return false;
        }
        PackageInfo& package = out.packages[j];
        package.url = found->second;
        for (const Json::Value& value : levels) {
            if (!value.isInt()) return false;
            const int32_t level = value.asInt();
            // A level that two packages name, or that one package names twice, fails here.
            if (level < 0 || static_cast<size_t>(level) >= levelCount || assigned.test(static_cast<size_t>(level))) {
                log::Warn("CacheDataParser::ParsePackageInfo: invalid level values in packages");
                return false;
            }
            package.levels.push_back(level);
            out.levelPackages[static_cast<size_t>(level)] = static_cast<int32_t>(j);
            assigned.set(static_cast<size_t>(level));
        }
    }
    // Each level is set at most once, so fewer set bits than levels means some level lies in no
    // package.
    if (assigned.count() < levelCount) {
        log::Warn("CacheDataParser::ParsePackageInfo: Missing level in packages");
        return false;
    }
    return true;
}

}  // namespace talvo::viewer
