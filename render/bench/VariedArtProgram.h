#pragma once
// The Cairo program the whole-process benchmark runs beside talvo-viewer: the bench binary started
// again with kDrawVariedArtFlag reads a varied-art SWF file, draws it with Cairo at its stage size
// and writes the picture as a PNG, as a small program drawing the same file would.

#include <string>

namespace talvo::render::bench {

inline constexpr const char* kDrawVariedArtFlag = "--draw-varied-art";

// talvo_render_bench --draw-varied-art <file.swf> <picture.png>: 0 when the picture was written.
int DrawVariedArtFile(const std::string& swfPath, const std::string& pngPath);

}  // namespace talvo::render::bench
