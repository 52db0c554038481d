#pragma once
// The media a presentation's document names that its bundle does not hold: each image, sound and
// SWF drawing is looked for where the viewer looks for it (its kind's folder, under its local name).

#include <string>
#include <vector>

#include "document/open/Document.h"

namespace talvo::host {

struct MissingMedia {
    // "image", "sound" or "SWF drawing".
    const char* kind;
    // The name the presentation gives it (its source file name, else its ids).
    std::string name;
    // Where the viewer looks for it, relative to the bundle ("images/photo.jpg-0854e6ecccb93219.jpg").
    std::string expected;
};

// Each missing file once, in document order.
std::vector<MissingMedia> FindMissingMedia(const viewer::Document& document, const std::string& bundle);

}  // namespace talvo::host
