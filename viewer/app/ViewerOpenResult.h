#pragma once
// What an open operation of the viewer application gives back. The numbers are what hosts see.

#include <cstdint>

namespace talvo::viewer {

enum class ViewerOpenResult : int32_t {
    kOpened = 0,
    kFileUnreadable = 1,
    kNotDocumentXml = 2,
    // The document holds an element of a kind this viewer does not know: it is refused, not shown in part.
    kUnknownElement = 3,
};

}  // namespace talvo::viewer
