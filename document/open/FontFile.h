#pragma once
// The file a font face's source names: the source as a path under the default root with the
// extension "quib". A source comes from the document, so it becomes a path only when it stays
// under its root: relative, without "..", without a drive or network prefix, without a zero byte.

#include <optional>
#include <string_view>

#include "foundation/path/Path.h"

namespace talvo::viewer {

// The file, or nothing for a source that would leave its root (or names nothing).
std::optional<Path> FontFileFromSource(std::string_view source);

}  // namespace talvo::viewer
