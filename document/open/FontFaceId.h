#pragma once
// The key of one font face (family, weight, style): the text module's, under the name the document's
// font enumeration uses.

#include "text/fonts/FontFaceId.h"

namespace talvo::viewer {

using FontFaceId = text::FontFaceId;

}  // namespace talvo::viewer
