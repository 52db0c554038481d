#pragma once
// Whether a path, once every symbolic link on the way is followed, still lies in a folder: a
// bundle's media must not lead out of the bundle through a link planted inside it.

#include <string>

namespace talvo {

// True when `path` (native, absolute or relative to the working folder) is `folder` or lies below
// it after resolving links in both. Parts of `path` that do not exist yet are taken as written;
// a link that leads nowhere, or a ".." after such a part, counts as leaving.
[[nodiscard]] bool LiesInsideFolder(const std::string& path, const std::string& folder);

}  // namespace talvo
