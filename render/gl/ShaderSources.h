#pragma once
// The GLSL texts of the 16 vertex and 23 pixel shaders, compiled when the pipelines are created.
// Uniform blocks are std140 and named "Vertex" and "Fragment"; vertex inputs sit at the locations of
// their attribute index; matrices are read column by column, so the 16 floats a matrix is stored as
// (translation in elements 12 to 14) transform column vectors.

#include <cstdint>

namespace talvo::render {

// What every vertex shader starts with: the version line and the clip-space fix-up that turns
// y over, so that row 0 of every framebuffer is the top of the picture.
extern const char* const kVertexShaderPrelude;
// The version line, the output colour and the colour transform shared by the pixel shaders.
extern const char* const kPixelShaderPrelude;

// Texture slots a pixel shader samples, by sampler name; unused entries are null.
struct SamplerSlots {
    const char* names[3];
};

// Texts without the prelude; null outside the tables.
const char* GetVertexShaderText(int32_t index);
const char* GetPixelShaderText(int32_t index);
const SamplerSlots& GetPixelShaderSamplers(int32_t index);

}  // namespace talvo::render
