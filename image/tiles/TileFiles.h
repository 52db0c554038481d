#pragma once
// Tile files are read back on later runs, so one that exists is trusted only when its header
// decodes, gives the size its tile must have, and the file ends as its format ends (a PNG with its
// end chunk, a JPEG with its end marker): tiles are not synced one by one, so a power loss may
// leave one cut short under its final name. A PNG's chunks must also match their CRCs, which
// finds damage inside the data for the cost of one read. Anything else is damage to write again.

#include <cstdint>

#include "foundation/path/Path.h"

namespace talvo::image {

enum class TileFileState { Missing, Sound, Damaged };

TileFileState CheckTileFile(const Path& path, int32_t width, int32_t height);

}  // namespace talvo::image
