#pragma once
// The load of one SWF file as a job: the first frame read into a frame definition, its bounds
// computed and its display lists merged, all on a worker thread.

#include <atomic>

#include "foundation/jobs/JobInputDescription.h"
#include "foundation/path/Path.h"
#include "foundation/types/Bounds2D.h"
#include "vector/load/SwfLoader.h"
#include "vector/model/FrameDef.h"

namespace talvo::xvg {

struct XVGLoaderJobInput {
    Path swfFilePath;
    Path imageFolder;  // receives the file's bitmaps
};

struct XVGLoaderJobResult {
    SwfLoadStatus status = SwfLoadStatus::NotRun;
    FrameDef frameDef;          // empty unless the status is Ok
    TBounds2D<float> bounds;    // pixels; empty unless the status is Ok
};

struct XVGLoaderJob {
    using Input = XVGLoaderJobInput;
    using Result = XVGLoaderJobResult;
    static constexpr const char* kName = "XVGLoaderJob";

    static Result Execute(Input input, const std::atomic<bool>& cancelled);
    // Labelled "swfFilePath".
    static JobInputDescription Describe(const Input& input);
};

}  // namespace talvo::xvg
