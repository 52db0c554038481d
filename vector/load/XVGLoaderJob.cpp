#include "vector/load/XVGLoaderJob.h"

#include <utility>

#include "vector/merge/XVGMerger.h"
#include "vector/model/FrameBounds.h"

namespace talvo::xvg {

XVGLoaderJobResult XVGLoaderJob::Execute(Input input, const std::atomic<bool>&) {
    SwfLoadResult loaded = LoadSwf(SwfLoadParams{input.imageFolder, true}, input.swfFilePath);
    XVGLoaderJobResult result;
    if (loaded.status == SwfLoadStatus::Ok) {
        // Bounds first: the merger replaces the definitions they are computed from.
        result.bounds = ComputeFrameBounds(loaded.frameDef);
        XVGMerger(loaded.frameDef, kMergedShapeMaxPoints).Merge();
    }
    result.status = loaded.status;
    result.frameDef = std::move(loaded.frameDef);
    return result;
}

JobInputDescription XVGLoaderJob::Describe(const Input& input) {
    return {"swfFilePath", input.swfFilePath.ToNativeString()};
}

}  // namespace talvo::xvg
