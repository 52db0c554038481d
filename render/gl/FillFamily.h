#pragma once
// The fill family: the solid fill and the two-colour linear, two-colour radial and ramp gradient
// pipelines read the same vertices (positions only) and differ only in their uniform blocks and
// pixel stage. The GL device draws a run that mixes them with one gathered program
// (shaders/vs_fill_family.glsl, ps_fill_family.glsl), each draw's record naming its member, so that
// art whose shapes are filled one way and stroked another reaches the driver as a few multi-draws
// instead of a run per change of pipeline. Each member computes its pixels as its own shaders do.

#include <cstdint>
#include <memory>

#include "render/backend/RenderBackend.h"

namespace talvo::render {

class RenderPipelineStateGL;

enum class FillFamilyMember : int32_t { None = -1, Solid = 0, LinearGradient = 1, RadialGradient = 2, RampGradient = 3 };

// Which member the pipeline's shaders make it; None for every other pipeline.
FillFamilyMember GetFillFamilyMember(const PipelineDesc& desc);

// The pipeline whose gathered program draws every member (it has no plain program of its own).
std::unique_ptr<RenderPipelineStateGL> CreateFillFamilyPipeline();

}  // namespace talvo::render
