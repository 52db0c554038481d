#pragma once
// The small drawing operations every canvas routine composes: a pipeline with its state, the
// uniforms of the solid-fill and gradient shaders, and the renderer's built-in quads. Each appends
// records to the pass it is given and touches no GPU object.

#include <cstdint>

#include <glm/mat4x4.hpp>

#include "foundation/types/Bounds2D.h"
#include "foundation/types/Color.h"
#include "render/backend/PipelineStateBlock.h"
#include "render/backend/PipelineTable.h"
#include "render/backend/RenderPass.h"
#include "geometry/FillStyle.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render {

// Returns false (recording nothing) when the pipeline was not created.
[[nodiscard]] bool SetPipeline(RenderPass& pass, PipelineIndex pipelineIndex, const PipelineStateBlock& state);
// "Solid fill" with `state`; `colour` is straight, `alpha` multiplies it. No draw.
[[nodiscard]] bool SetSolidFill(RenderPass& pass, const glm::mat4& matrix, const Color& colour, float alpha,
                  const PipelineStateBlock& state);
// SetSolidFill with alpha 1, then the unit quad.
void FillUnitQuad(RenderPass& pass, const glm::mat4& matrix, const Color& colour, const PipelineStateBlock& state);
// The unit quad with whatever pipeline and uniforms are set.
void DrawUnitQuad(RenderPass& pass);
// Pipeline, `texture` in slot 0, the textured unit quad; the caller records the uniforms first.
void DrawTexturedUnitQuad(RenderPass& pass, PipelineIndex pipelineIndex, TextureObject* texture,
                          const PipelineStateBlock& state);
// Pipeline and the full-screen quad.
void DrawFullscreenQuad(RenderPass& pass, PipelineIndex pipelineIndex, const PipelineStateBlock& state);
// Pipeline, uniforms and texture of a gradient over `bounds` (the local bounds of what is filled).
// Two padded stops blended in sRGB take the simple linear or radial shader; every other gradient
// looks its colours up in its row of the ramp atlas (GradientRamps).
[[nodiscard]] bool SetGradientFill(RenderPass& pass, const glm::mat4& matrix, const TBounds2D<float>& bounds, const Gradient& gradient,
                     float alpha, const PipelineStateBlock& state);

// The unit quad placed on `rect` of a model space: rows 0 and 1 scaled by its width and height,
// row 3 moved to its corner.
glm::mat4 MapUnitQuad(const glm::mat4& matrix, const TBounds2D<float>& rect);

}  // namespace talvo::render
