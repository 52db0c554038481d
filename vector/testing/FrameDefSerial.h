#pragma once
// The stream form of frame definitions and of the SWF load job's input and result. Maps are
// written in their own iteration order; a reader rebuilds every record from its defaults.

#include <cstdint>

#include "foundation/fs/Stream.h"
#include "foundation/path/Path.h"
#include "foundation/types/Bounds2D.h"
#include "vector/model/FrameDef.h"

namespace talvo::xvg::test {

void WriteFrameDef(Stream& stream, const FrameDef& frame);
// False (logged) on a short or inconsistent stream; the frame is then left partly filled.
[[nodiscard]] bool ReadFrameDef(Stream& stream, FrameDef& frame);

void WriteDisplayList(Stream& stream, const std::vector<InstanceDef>& list);
[[nodiscard]] bool ReadDisplayList(Stream& stream, std::vector<InstanceDef>& list);

struct LoaderJobInput {
    Path swfFilePath;
    Path imageFolder;
};
void WriteLoaderJobInput(Stream& stream, const LoaderJobInput& input);
[[nodiscard]] bool ReadLoaderJobInput(Stream& stream, LoaderJobInput& input);

struct LoaderJobResult {
    int32_t status = 4;
    FrameDef frameDef;
    TBounds2D<float> bounds;
};
// The status, and only for status 0 the frame definition and the bounds.
void WriteLoaderJobResult(Stream& stream, const LoaderJobResult& result);
[[nodiscard]] bool ReadLoaderJobResult(Stream& stream, LoaderJobResult& result);

}  // namespace talvo::xvg::test
