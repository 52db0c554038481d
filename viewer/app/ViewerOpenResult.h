#pragma once
// What opening a presentation came to. The numbers are the program's exit codes and stay as they are.

#include <cstdint>
#include <ostream>

namespace talvo::viewer {

enum class ViewerOpenResult : int32_t {
    Opened = 0,
    FileUnreadable = 1,
    NotDocumentXml = 2,
    // The document holds an element of a kind this viewer does not know; it is not opened.
    UnknownElement = 3,
    // The document's type has no navigation; it is not opened.
    UnsupportedType = 4,
};

std::ostream& operator<<(std::ostream& out, ViewerOpenResult result);

}  // namespace talvo::viewer
