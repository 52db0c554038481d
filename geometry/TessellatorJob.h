#pragma once
// The job kind that tessellates a private copy of a shape on a job-system worker; the completion
// hands the meshes back on the main thread.

#include <atomic>
#include <utility>

#include "geometry/Tessellation.h"

namespace talvo::geometry {

struct TessellatorJob {
    using Input = TessellationRequest;
    using Result = TessJobResult;
    static constexpr const char* kName = "TessellatorJob";

    static Result Execute(Input input, const std::atomic<bool>&) { return Tessellate(input); }
};

}  // namespace talvo::geometry
