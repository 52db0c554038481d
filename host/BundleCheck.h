#pragma once
// What a user is told when the presentation folder given cannot be shown, found out before anything
// is made for it (no window, no media registry, no log): one line saying what is wrong, with which
// file, and what to do.

#include <cstdint>
#include <string>

namespace talvo::host {

enum class BundleDepth : int32_t {
    // The folder and its document file are there and readable.
    Files = 0,
    // ... and the document reads as a presentation.
    Document = 1,
};

// Without a display the window has nowhere to go.
inline constexpr const char* kNoDisplayMessage =
    "no display to show the presentation on (DISPLAY is not set or cannot be reached); start it in a desktop "
    "session, or write a picture without one with --screenshot";

// Empty when the bundle passes; otherwise the line for standard error (without a newline).
[[nodiscard]] std::string CheckBundle(const std::string& bundle, BundleDepth depth);

// Writes "talvo-viewer: " and `line` to standard error.
void TellUser(const std::string& line);

}  // namespace talvo::host
