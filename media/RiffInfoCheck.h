#pragma once
// A look at the INFO lists of a RIFF file (WAV, AVI) before FFmpeg reads them. FFmpeg allocates
// and zeroes each INFO entry at the size the entry claims before it reads a byte of it, bounded only
// by the list's own claim: a 322-byte WAV claiming a 539 MB entry took half a gigabyte and tens of
// seconds to refuse. The check walks the chunks as the WAV and AVI readers do and finds entries
// that claim more than the file holds.

#include <cstdint>
#include <functional>
#include <string>

namespace talvo::media {

// Reads exactly `size` bytes at `offset` into `out`; false when they are not there.
using ReadAt = std::function<bool(int64_t offset, uint8_t* out, int64_t size)>;

// Entries up to this size are let through even past the file's end: a truncated file may cut its
// last entry, and such an allocation costs nothing.
inline constexpr int64_t kInfoEntrySlack = 64 * 1024;

// Empty when the file is no RIFF file or its INFO entries fit; otherwise what claims too much.
[[nodiscard]] std::string FindOversizedRiffInfo(const ReadAt& read, int64_t fileSize);

}  // namespace talvo::media
