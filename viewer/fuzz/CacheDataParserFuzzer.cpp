// libFuzzer target: mipmap service answers. The input is read twice: as a whole answer body, whose
// items are matched against two requests, and as the pyramid description text of an item with a
// fixed URL mapping. Whatever is accepted must hold the promised shape.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <json/value.h>

#include "foundation/log/Log.h"
#include "foundation/serial/JsonText.h"
#include "viewer/tiles/CacheDataParser.h"
#include "viewer/tiles/MipmapServiceClient.h"

namespace {

using namespace talvo;
using namespace talvo::viewer;

void Require(bool condition) {
    if (!condition) std::abort();
}

// Every level has one layout and lies in exactly one package with an http(s) URL.
void CheckShape(const PackagedMipmapData& data) {
    const size_t levels = data.layouts.size();
    Require(levels >= 1 && levels <= static_cast<size_t>(CacheDataParser::kMaxLevels));
    Require(data.levelPackages.size() == levels);
    int64_t tiles = 0;
    for (const image::TileLayout& layout : data.layouts) {
        Require(layout.width >= 1 && layout.height >= 1 && layout.tileSize <= CacheDataParser::kMaxTileSize);
        tiles += int64_t{layout.tilesX} * layout.tilesY;
    }
    Require(tiles <= CacheDataParser::kMaxTileCount);
    size_t listed = 0;
    for (size_t j = 0; j < data.packages.size(); ++j) {
        Require(IsHttpUrl(data.packages[j].url));
        for (int32_t level : data.packages[j].levels) {
            Require(level >= 0 && static_cast<size_t>(level) < levels);
            Require(data.levelPackages[static_cast<size_t>(level)] == static_cast<int32_t>(j));
            ++listed;
        }
    }
    Require(listed == levels);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);

    Json::Value root;
    std::string error;
    if (serial::ParseJsonStrict(text, root, error) && root.isArray()) {
        MipmapServiceRequestSet unanswered = {{.url = "https://img.invalid/a.png", .make_pot = false},
                                              {.url = "https://img.invalid/b.png", .make_pot = true}};
        MipmapServiceResponse response;
        CreateResponse(root, unanswered, response);
        Require(response.packaged.size() + unanswered.size() == 2);
        for (const PackagedMipmapData& data : response.packaged) CheckShape(data);
    }

    Json::Value data(Json::objectValue);
    Json::Value mapping(Json::arrayValue);
    for (const char* name : {"pkg/high.zip", "pkg/low.zip", "a", "b"}) {
        Json::Value entry(Json::objectValue);
        entry["name"] = name;
        entry["url"] = std::string("https://pkg.invalid/") + name;
        mapping.append(entry);
    }
    data["url_mapping"] = mapping;
    data["mipmap_desc"] = text;
    PackagedMipmapData parsed;
    if (CacheDataParser::Parse(data, "https://img.invalid/a.png", false, parsed)) CheckShape(parsed);
    return 0;
}
