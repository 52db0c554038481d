#pragma once
// The kinds of scene objects and the topic roles objects play. Both are the scene's own numberings:
// document object kinds and topic child behaviours count differently and are never cast to these.

#include <cstdint>
#include <string>

namespace talvo::viewer {

enum class ZObjectKind : int32_t {
    Unknown = 0,
    Group = 1,
    Placeholder = 2,
    BracketFrame = 3,
    RectangleFrame = 4,
    CircleFrame = 5,
    InvisibleFrame = 6,
    ZoomArea = 7,
    Line = 8,
    SwfGraphics = 9,
    Image = 10,
    Square = 11,
    Circle = 12,
    Triangle = 13,
    Arrow = 14,
    Text = 15,
    VideoExternal = 16,
    VideoEmbedded = 17,
    Marker = 18,
    Pencil = 19,
    Pdf = 20,
    ChartPdf = 21,
    Slide = 22,
    Shape = 23,
    TopicContainer = 24,
    AnimatedImage = 25,
    RichText = 26,
};

// Note the order: Master before Surface, unlike the document's child behaviours.
enum class TopicRole : int32_t { Content = 0, Cover = 1, Visual = 2, Master = 3, Surface = 4 };

// The printable name; empty outside the table.
std::string KindName(ZObjectKind kind);
// Groups, frames, squares, circles, triangles and topic containers.
bool IsContainerKind(ZObjectKind kind);

}  // namespace talvo::viewer
