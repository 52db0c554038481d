#pragma once
// Starting helper programs without a shell, so that no argument is ever parsed as a command.

#include <string>
#include <vector>

namespace talvo {

// Starts `program` (looked up in PATH) with `arguments`, each passed as one argument, and does
// not wait for it. Returns 0 when the program started, otherwise the errno value. The child is
// reaped in the background; a non-zero exit status is logged as a warning.
int SpawnDetached(const std::string& program, const std::vector<std::string>& arguments);

// Hands a URL to the desktop's default handler (xdg-open). Returns as SpawnDetached.
int OpenWithDesktopHandler(const std::string& url);

}  // namespace talvo
