#pragma once
// The addresses of the program's own player pages and which addresses a page may hand to the
// system's opener.

#include <string>

namespace talvo::host {

inline constexpr const char* kAudioPageAddress = "file:///audio.html";
inline constexpr const char* kVideoPageAddress = "file:///video.html";
inline constexpr const char* kErrorPageAddress = "file:///error.html";
// The audio page of one sound; the page reads the path back from its "path" parameter.
inline constexpr const char* kAudioPathPrefix = "file:///audio.html?path=";
// The online-video page runs on the video service's own origin.
inline constexpr const char* kDefaultVideoServiceHost = "www.youtube.com";

// "file:///audio.html?path=" + the percent-encoded path ('\' read as '/').
[[nodiscard]] std::string AudioPageAddress(const std::string& path);
// The path an audio-page address carries, decoded; empty when `address` is not one.
[[nodiscard]] std::string PathOfAudioPageAddress(const std::string& address);
[[nodiscard]] std::string YoutubePageAddress(const std::string& serviceHost);
// Only web addresses (http and https) leave a page for the system's opener.
[[nodiscard]] bool IsOpenableAddress(const std::string& address);

}  // namespace talvo::host
