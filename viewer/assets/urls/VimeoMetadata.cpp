/*
 * Pulls the large thumbnail URL out of a parsed Vimeo metadata reply, checking each level's type
 * before it is indexed.
 */
#include "viewer/assets/urls/VimeoMetadata.h"

namespace talvo::viewer {

std::optional<std::string> ReadVimeoThumbnailUrl(const Json::Value& reply) {
    if (!reply.isArray() || reply.empty() || !reply[0].isObject()) return std::nullopt;
    const Json::Value& url = reply[0]["thumbnail_large"];
    if (!url.isString()) return std::nullopt;
    return url.asString();
}

}  // namespace talvo::viewer
