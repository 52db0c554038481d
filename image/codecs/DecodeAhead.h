#pragma once
// A progressive load whose decoding runs on a thread of its own, ahead of the caller: the rows
// travel to the caller's thread in chunks through a small bounded queue, so the decoder is at
// most a few chunks ahead and the caller's work on the rows overlaps the decoding. The callbacks
// run on the caller's thread, in the order and with the results of a plain progressive load
// (see ImageLoader.h); a false from them stops the decoder.

#include "foundation/path/Path.h"
#include "image/codecs/ImageLoader.h"

namespace talvo::image {

[[nodiscard]] bool LoadImageProgressiveAhead(const Path& path, ImageLoaderCallbacks& callbacks);

}  // namespace talvo::image
