#pragma once
// Opening the links a user clicks on the canvas. A document decides what its links say, so only
// web addresses leave the viewer: anything else (a file, a custom protocol handler) is refused.

#include <string>

namespace talvo::viewer {

// An http or https URL (either case) with a host, and no control byte anywhere.
bool IsWebLink(const std::string& url);

// Links found in content (text, vector graphics) are often bare addresses ("www.example.com/x",
// "example.com:8080"): those get "http://" in front. A link with a scheme of its own stays as it is.
std::string WithWebScheme(const std::string& link);

// Opens a web link through the host service; false, with a warning, for anything else or when no
// host is registered. Logs show the URL without its query string.
bool OpenWebLink(const std::string& url);

}  // namespace talvo::viewer
