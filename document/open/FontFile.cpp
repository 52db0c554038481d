#include "document/open/FontFile.h"

#include <string>

namespace talvo::viewer {
namespace {

bool HasParentStep(const std::string& normal) {
    std::size_t start = 0;
    while (start <= normal.size()) {
        std::size_t end = normal.find('/', start);
        if (end == std::string::npos) end = normal.size();
        if (normal.compare(start, end - start, "..") == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

std::optional<Path> FontFileFromSource(std::string_view source) {
    if (source.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    Path file(ROOT_DEFAULT, source);
    const std::string& normal = file.GetString();
    if (normal.empty() || !RootName(normal).empty() || HasParentStep(normal)) {
        return std::nullopt;
    }
    file.ReplaceExtension("quib");
    return file;
}

}  // namespace talvo::viewer
