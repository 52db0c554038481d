/*
 * Turns names from outside into file names that stay inside the folder they are appended to. A
 * name that passes the checks is kept, with a relative path kept in normalised form. Any other
 * name is replaced by the hexadecimal CRC-64 of its whole text, keeping its extension when that
 * extension is short and safe.
 */
#include "viewer/assets/paths/SafeNames.h"

#include "foundation/path/Path.h"
#include "viewer/assets/refs/Crc64.h"

namespace talvo::viewer {
namespace {

// The text after the last '.' of the last component, as Path::GetExtension reads it.
std::string ExtensionOf(std::string_view name) {
    return Path(Root::Default, name).GetExtension();
}

}  // namespace

bool IsSafeFileName(std::string_view name) {
    if (name.empty() || name.size() > kMaxFileNameLength || name == "." || name == "..") {
        return false;
    }
    // For example, "C:x.png" is refused.
    if (name.size() >= 2 && name[1] == ':') {
        return false;  // would read as a drive
    }
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0') {
            return false;
        }
    }
    return true;
}

bool IsSafeRelativePath(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) {
        return false;
    }
    const std::string normal = Path::Normalize(path);
    if (!StaysUnderRoot(normal)) {
        return false;
    }
    std::size_t start = 0;
    // The path is split on '/' including empty pieces. An empty path, or any empty piece left
    // after normalisation, fails because an empty component is not a safe name.
    while (start <= normal.size()) {
        std::size_t end = normal.find('/', start);
        if (end == std::string::npos) end = normal.size();
        if (!IsSafeFileName(std::string_view(normal).substr(start, end - start))) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::string HashedFileName(std::string_view text, std::string_view extension) {
    std::string name = Crc64Hex(ComputeCrc64(text));
    // An extension longer than 16 bytes or holding a '.' is dropped, leaving only the 16 hex
    // digits.
    if (!extension.empty() && extension.find('.') == std::string_view::npos && IsSafeFileName(extension) &&
        extension.size() <= 16) {
        name += '.';
        name += extension;
    }
    return name;
}

std::string SafeFileName(std::string_view name) {
    if (IsSafeFileName(name)) {
        return std::string(name);
    }
    return HashedFileName(name, ExtensionOf(name));
}

std::string SafeRelativePath(std::string_view path) {
    if (IsSafeRelativePath(path)) {
        return Path::Normalize(path);
    }
    // The fallback is a single file name, so an unsafe path loses its subfolders and keeps only
    // the extension of its last component.
    return HashedFileName(path, ExtensionOf(path));
}

}  // namespace talvo::viewer
