#pragma once
// The picture a run is asked to write (--screenshot, --thumbnail) is checked before any work: its
// folder must be there and take files, and a file of that name must be a regular file that can be
// replaced. No folder is made for it. When the write fails all the same, the reason is found out
// afterwards for the one line the user gets.

#include <cstdint>
#include <string>

namespace talvo::host {

// Empty when `output` (an absolute name) can be written; otherwise the line for standard error.
[[nodiscard]] std::string CheckOutput(const std::string& output);

// The line for standard error when writing `what` ("the screenshot") to `output` failed; `pictureBytes`
// is about what the file would have taken.
[[nodiscard]] std::string WhyOutputWasNotWritten(const std::string& what, const std::string& output,
                                                 uint64_t pictureBytes);

}  // namespace talvo::host
