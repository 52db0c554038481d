#pragma once
// The program's heavy back ends (the browser under the player pages, the FFmpeg video players) are
// shared modules beside the program, loaded the first time they are needed, so that a run which
// needs neither never maps their libraries. A module takes what it uses of the project from the
// program, which exports the project's symbols for it. Modules stay loaded until the end.

#include <string>

namespace talvo::host {

inline constexpr const char* kBrowserModule = "talvo-webkit.so";
inline constexpr const char* kVideoModule = "talvo-ffmpeg.so";

// The entry `entry` of the module `file` in the program's folder, loading the module the first time;
// null when the module or its entry is missing (logged once per module).
[[nodiscard]] void* FindBackEndEntry(const std::string& file, const char* entry);

}  // namespace talvo::host
