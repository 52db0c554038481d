/*
 * Turns a document's font source into a quib path under the default root, refusing zero bytes and
 * escaping paths.
 */
#include "document/open/FontFile.h"

namespace talvo::viewer {

std::optional<Path> FontFileFromSource(std::string_view source) {
    if (source.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    Path file(Root::Default, source);
    if (!StaysUnderRoot(file.GetString())) {
        return std::nullopt;
    }
    file.ReplaceExtension("quib");
    return file;
}

}  // namespace talvo::viewer
