#pragma once

#include <string>
#include <string_view>

namespace talvo {

// A name beside `path` (same folder) that nobody can guess ahead: the path with
// ".tmp-<process id>-<16 random hex digits>" appended. Create it exclusively all the same.
std::string TempSiblingName(std::string_view path);

// Whether `name` (a file name without folder) is a temporary sibling of `base` (also a file name)
// made by a process that is no longer running, so that nothing will ever finish or remove it.
bool IsStaleTempSiblingName(std::string_view name, std::string_view base);
// The same for a temporary sibling of any file.
bool IsStaleTempName(std::string_view name);

}  // namespace talvo
