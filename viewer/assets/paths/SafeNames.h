#pragma once
// Names that come from outside (document, registry file, service answers) become file names
// under the media folders only in a form that cannot leave the folder they are appended to.

#include <string>
#include <string_view>

namespace talvo::viewer {

// One file name: not empty, not "." or "..", no separator ('/' or '\\'), no NUL byte, no
// drive-like "x:" start, at most kMaxFileNameLength bytes.
inline constexpr std::size_t kMaxFileNameLength = 200;
bool IsSafeFileName(std::string_view name);

// A relative path of safe file names joined by '/' (after normalisation).
bool IsSafeRelativePath(std::string_view path);

// The 16 hexadecimal digits of the CRC-64 of `text`, with "." and `extension` when the
// extension is itself a safe file name without '.'.
std::string HashedFileName(std::string_view text, std::string_view extension);

// `name` when it is a safe file name, else its hashed form keeping its extension.
std::string SafeFileName(std::string_view name);

// `path` in normal form when it is a safe relative path, else its hashed form (one file name)
// keeping its extension.
std::string SafeRelativePath(std::string_view path);

}  // namespace talvo::viewer
