#pragma once
// What the host and a player page say to each other. Commands go to the page as short scripts;
// every value put into a script is written as an escaped string literal, so a path can never end
// the argument early or add code of its own. News comes back as a state number (and, from the
// audio and video pages, the playback position in milliseconds).

#include <cstdint>
#include <string>

namespace talvo::host {

// The numbers a page reports. Unknown numbers change nothing.
enum class PlayerPageState : int32_t {
    Ready = 0,
    Started = 1,
    Paused = 2,
    Ended = 3,
    VolumeChanged = 5,
    Seeked = 6,
    Blocked = 7,
    SourceLoaded = 8,
};

// `text` as a single-quoted script string literal: backslash, quote, control characters and the
// two script line separators escaped; every other byte as it is.
[[nodiscard]] std::string ScriptStringLiteral(const std::string& text);

// A path as the pages take it: every '\' becomes '/'.
[[nodiscard]] std::string PagePath(std::string path);

[[nodiscard]] std::string LoadCommand(const std::string& path);    // load('…');
[[nodiscard]] std::string ReloadCommand(const std::string& path);  // reload('…');
[[nodiscard]] std::string SeekCommand(int32_t position);           // seekTo(n);
[[nodiscard]] std::string VolumeCommand(float volume);             // volume(0.500000)
[[nodiscard]] std::string LoopingCommand(bool looping);            // looping(true)
inline constexpr const char* kPlayCommand = "play();";
inline constexpr const char* kPauseCommand = "pause();";
inline constexpr const char* kStopCommand = "stop();";

}  // namespace talvo::host
