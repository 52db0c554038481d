#pragma once

#include <string>
#include <string_view>

namespace talvo {

// A name beside `path` (same folder) that no other writer in this or another process picks:
// the path with ".tmp-<process id>-<counter>" appended.
std::string TempSiblingName(std::string_view path);

}  // namespace talvo
