#pragma once
// The GLSL texts of the 16 vertex and 23 pixel shaders, compiled when the pipelines are created. They
// live in render/gl/shaders/ and are embedded at build time with their preludes in place.
// Uniform blocks are std140 and named "Vertex" and "Fragment" (their C++ side is
// render/backend/UniformBlocks.h); vertex inputs sit at the locations of their attribute index;
// matrices are read column by column, so the 16 floats a matrix is stored as (translation in
// elements 12 to 14) transform column vectors.

#include <cstdint>

#include "render/backend/ShaderIds.h"

namespace talvo::render {

// Texture slots a pixel shader samples, by sampler name; unused entries are null.
struct SamplerSlots {
    const char* names[3];
};

// Whole texts, ready to compile; null outside the tables.
const char* GetVertexShaderText(VertexShaderId id);
const char* GetPixelShaderText(PixelShaderId id);
const SamplerSlots& GetPixelShaderSamplers(PixelShaderId id);

}  // namespace talvo::render
