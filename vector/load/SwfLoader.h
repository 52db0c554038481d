#pragma once
// Loads the first frame of a SWF file into a frame definition: shapes and glyph outlines become
// render shapes, texts glyph runs, and placements the display lists of the stage, sprites and
// buttons. Nothing after the first SHOWFRAME is read.

#include <atomic>
#include <cstdint>

#include "foundation/path/Path.h"
#include "vector/io/StreamReader.h"
#include "vector/model/FrameDef.h"

namespace talvo::xvg {

enum class SwfLoadStatus : int32_t {
    Ok = 0,         // END or SHOWFRAME reached
    IoError = 1,    // the file could not be opened, or a bitmap not written or measured
    EndsEarly = 2,  // the file ends before END or SHOWFRAME
    NotSwf = 3,     // neither "FWS" nor "CWS", or a JPEG's alpha could not be applied
    NotRun = 4,     // a load job that never ran to its end, or was cancelled on the way
};

struct SwfLoadParams {
    Path imageFolder;  // receives the bitmaps, "<id>.jpg", ".png" or ".gif"
    // Cleared: definitions are recorded with their bounds and sizes only.
    bool convertContent = true;
    // Set from another thread to give the load up: looked at before every tag and every row of a
    // lossless bitmap. The bitmaps written before it was set stay for the next load.
    const std::atomic<bool>* cancelled = nullptr;
};

struct SwfLoadResult {
    SwfLoadStatus status = SwfLoadStatus::IoError;
    FrameDef frameDef;  // empty unless the status is Ok
    // The data ended before END or SHOWFRAME did come: what came before it is kept.
    bool cut = false;
};

// Opens the file through the engine file system.
[[nodiscard]] SwfLoadResult LoadSwf(const SwfLoadParams& params, const Path& swfFile);
// The same over a reader standing at the file's first byte.
[[nodiscard]] SwfLoadResult LoadSwf(const SwfLoadParams& params, IStreamReader& source);

}  // namespace talvo::xvg
