#pragma once
// The reply of the Vimeo metadata service names a video's thumbnail image.

#include <optional>
#include <string>

#include <json/value.h>

namespace talvo::viewer {

// The text of "thumbnail_large" in the first element of the reply's array; nothing for any other
// shape of reply.
std::optional<std::string> ReadVimeoThumbnailUrl(const Json::Value& reply);

}  // namespace talvo::viewer
