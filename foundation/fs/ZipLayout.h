#pragma once
// Where each entry of a zip archive lies in the file: read from the archive's own directory and
// local headers, which the archive library does not tell. Used to refuse archives whose entries
// share bytes (one compressed stream named by many entries expands many times over).

#include <cstdint>
#include <vector>

namespace talvo {

class File;

// The bytes one entry occupies: its local header through the end of its compressed data.
struct ZipEntryExtent {
    uint64_t begin = 0;
    uint64_t end = 0;
};

// Each entry's local header offset, in directory order (the order of the archive library's
// indices); false when the directory cannot be found or read. `expectedCount` picks the directory
// when stray signatures sit in a comment.
[[nodiscard]] bool ReadZipHeaderOffsets(File& file, uint64_t fileSize, uint64_t expectedCount,
                                        std::vector<uint64_t>& offsets);

// The extent of the entry whose local header is at `offset` and whose compressed data is
// `compressedSize` bytes; false when the header is not there or the data runs past the file.
[[nodiscard]] bool ReadZipEntryExtent(File& file, uint64_t fileSize, uint64_t offset, uint64_t compressedSize,
                                      ZipEntryExtent& extent);

// Whether any two extents share a byte.
bool ZipExtentsOverlap(std::vector<ZipEntryExtent> extents);

}  // namespace talvo
