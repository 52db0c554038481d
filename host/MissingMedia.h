#pragma once
// What of a presentation's media its bundle cannot show: each image, sound and SWF drawing is looked
// for where the viewer looks for it (its kind's folder, under its local name), and an image or sound
// without an onlineAssetUrl is one the viewer never asks for, whether its file is there or not.
// Nothing is ever fetched for a missing file. The videos are counted on the way.

#include <cstdint>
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
    // Whether a file is there (only ever so for media without an onlineAssetUrl).
    bool fileThere = false;
};

struct BundleMedia {
    // Files the viewer looks for and does not find, each once, in document order.
    std::vector<MissingMedia> missing;
    // Images and sounds without an onlineAssetUrl, each once, in document order: never shown.
    std::vector<MissingMedia> withoutUrl;
    int32_t videos = 0;
};

BundleMedia SurveyBundleMedia(const viewer::Document& document, const std::string& bundle);

}  // namespace talvo::host
