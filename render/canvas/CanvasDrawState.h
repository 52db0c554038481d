#pragma once
// What every routine that draws a canvas entity shares: the result of a scene draw, the stencil
// states of entity drawing and the recording of one draw range of a GPU mesh.
//
// The stencil holds, per pixel, how many masks cover it along the current branch of the entity
// tree. Only the low 7 bits are used, so masks nest at most 127 deep; bit 7 is left to the
// stencil-then-cover pass of tiled bitmap fills.

#include <cstdint>
#include <limits>

#include "render/backend/PipelineStateBlock.h"
#include "render/backend/RenderPass.h"
#include "geometry/TessMesh.h"
#include "render/backend/GeometryNames.h"
#include "render/scene/RenderSceneResult.h"

namespace talvo::render {

struct GpuMesh;

inline constexpr uint8_t kMaskDepthBits = 0x7F;

// An entity drawn under `maskDepth` masks: it passes where the stencil equals the depth. While a
// mask is recorded nothing is coloured and the covered pixels go one mask deeper.
PipelineStateBlock EntityDrawState(int32_t maskDepth, bool recordingMask);
// The cover drawn after a masked subtree: every pixel above `depthAfterPop` returns to it.
PipelineStateBlock MaskCoverState(int32_t depthAfterPop);

// Vertex buffer, 16-bit index buffer and indexed draw of one range of `mesh`; nothing for a mesh
// without buffers.
void DrawMeshRange(RenderPass& pass, const GpuMesh& mesh, const DrawRange& range);

}  // namespace talvo::render
