/*
 * Names come from a table indexed by the kind's numeric value, and the container test is a fixed
 * list of kinds.
 */
#include "viewer/scene/ObjectKind.h"

#include <array>

namespace talvo::viewer {

std::string KindName(ZObjectKind kind) {
    // The entries must follow ZObjectKind's numbering from 0 to 26; a kind added to the
    // enumeration without a name here and a larger size gets an empty name.
    static constexpr std::array<const char*, 27> kNames = {
        "Unknown", "Group",     "Placeholder",   "BracketFrame",  "RectangleFrame", "CircleFrame", "InvisibleFrame",
        "ZoomArea", "Line",     "SwfGraphics",   "Image",         "Square",         "Circle",      "Triangle",
        "Arrow",    "Text",     "VideoExternal", "VideoEmbedded", "Marker",         "Pencil",      "Pdf",
        "ChartPdf", "Slide",    "Shape",         "TopicContainer", "AnimatedImage", "RichText"};
    const auto index = static_cast<int32_t>(kind);
    if (index < 0 || index >= static_cast<int32_t>(kNames.size())) return {};
    return kNames[index];
}

bool IsContainerKind(ZObjectKind kind) {
    switch (kind) {
        case ZObjectKind::Group:
        case ZObjectKind::BracketFrame:
        case ZObjectKind::RectangleFrame:
        case ZObjectKind::CircleFrame:
        case ZObjectKind::InvisibleFrame:
        case ZObjectKind::Square:
        case ZObjectKind::Circle:
        case ZObjectKind::Triangle:
        case ZObjectKind::TopicContainer: return true;
        // Every kind not listed above, including Unknown, Placeholder, Slide and Shape, is not a
        // container.
        default: return false;
    }
}

}  // namespace talvo::viewer
