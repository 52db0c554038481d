#pragma once
// The image data of SWF bitmap tags: recognising the embedded format and assembling whole JPEG
// streams from the pieces the tags store.

#include <cstdint>
#include <span>
#include <vector>

#include "vector/swf/Tags.h"

namespace talvo::xvg::swf {

// JPEG for FF D8 or FF D9 FF D8, PNG for its 8-byte signature, GIF for "GIF89a"; otherwise unknown.
ImageFormat DetectImageFormat(std::span<const uint8_t> bytes);
// Removes every FF D9 FF D8 (an end-of-image marker directly followed by a start-of-image marker).
void StripJpegMarkerPairs(std::vector<uint8_t>& bytes);
// One JPEG stream from the shared tables and an image: the tables without their end marker, the
// image without its start marker, then the tables' last two bytes.
std::vector<uint8_t> MergeJpegTables(const std::vector<uint8_t>& tables, const std::vector<uint8_t>& image);

}  // namespace talvo::xvg::swf
