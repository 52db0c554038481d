#pragma once
// Tile files are read back on later runs, so one that exists is trusted only when its header
// decodes and gives the size its tile must have; anything else is damage to write again.

#include <cstdint>

#include "foundation/path/Path.h"

namespace talvo::image {

enum class TileFileState { Missing, Sound, Damaged };

TileFileState CheckTileFile(const Path& path, int32_t width, int32_t height);

}  // namespace talvo::image
