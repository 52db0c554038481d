#pragma once
// Reads an SWF file's first frame through: every tag up to the first END or SHOWFRAME and every
// record inside them (shape records, glyph outlines, sprite tags, the image data of the bitmap
// tags, the inflated alpha planes and the pixels of lossless bitmaps), one at a time, holding no
// more than one record's worth. Reports what it met, and optionally a digest of every field read,
// so that two encodings of one file (plain and compressed) can be compared.

#include <cstdint>
#include <vector>

#include "vector/io/StreamReader.h"
#include "vector/swf/SwfReader.h"

namespace talvo::xvg::test {

enum class FirstFrameStatus : uint8_t {
    Complete = 0,      // END or SHOWFRAME reached
    NotSwf = 1,        // neither "FWS" nor "CWS" (an LZMA file included)
    EndsEarly = 2,     // the file ends before END or SHOWFRAME
};

struct TagInfo {
    swf::TagCode code = swf::TagCode::End;
    uint32_t length = 0;
    int64_t offset = 0;  // of the first body byte, on the body's scale (after the 8-byte header)
};

struct FirstFrameSummary {
    FirstFrameStatus status = FirstFrameStatus::NotSwf;
    swf::SwfKind kind = swf::SwfKind::NotRecognised;
    std::vector<TagInfo> tags;  // the file's own tags (not a sprite's), END or SHOWFRAME included
    uint64_t records = 0;       // shape records, glyph records, sprite tags, text records, ...
    uint64_t bitmapBytes = 0;   // image data, alpha planes and decoded lossless pixels
    uint32_t bitmapErrors = 0;  // bitmaps whose data is cut short or corrupt
    bool bodyCorrupt = false;   // a compressed body that failed to inflate to its end
    int64_t bodyBytesRead = 0;  // the stream position reached (inflated bytes for a compressed body)
    uint64_t digest = 0;        // of every field read, when asked for
};

[[nodiscard]] FirstFrameSummary ReadFirstFrame(IStreamReader& source, bool withDigest);

}  // namespace talvo::xvg::test
