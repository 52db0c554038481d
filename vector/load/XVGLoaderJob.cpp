#include "vector/load/XVGLoaderJob.h"

#include <utility>
#include <vector>

#include "vector/merge/XVGMerger.h"
#include "vector/model/FrameBounds.h"

namespace talvo::xvg {

XVGLoaderJobResult XVGLoaderJob::Execute(Input input, const std::atomic<bool>& cancelled) {
    // The load looks at the flag before every tag and every bitmap row, so a program that ends
    // while a large file converts does not wait for it; the bitmaps written stay for the next run.
    const auto givenUp = [&cancelled] { return cancelled.load(std::memory_order_relaxed); };
    SwfLoadResult loaded = LoadSwf(SwfLoadParams{input.imageFolder, true, &cancelled}, input.swfFilePath);
    XVGLoaderJobResult result;
    if (loaded.status != SwfLoadStatus::Ok) {
        result.status = loaded.status;
        return result;
    }
    if (givenUp()) return result;
    // Bounds first: the merger replaces the definitions they are computed from. It takes the
    // placements' bounds they found for the shapes it merges.
    std::vector<PlacementBounds> placed;
    const TBounds2D<float> bounds = ComputeFrameBounds(loaded.frameDef, &placed, &loaded.frameDef.drawnBounds);
    if (givenUp()) return result;
    XVGMerger(loaded.frameDef, kMergedShapeMaxPoints, &placed).Merge();
    result.status = SwfLoadStatus::Ok;
    result.frameDef = std::move(loaded.frameDef);
    result.bounds = bounds;
    return result;
}

JobInputDescription XVGLoaderJob::Describe(const Input& input) {
    return {"swfFilePath", input.swfFilePath.ToNativeString()};
}

}  // namespace talvo::xvg
