#pragma once
// GLSL of the full-target draws (GLBlitter). The vertex stage turns clip-space y over so that
// row 0 of the target is the top of the picture, as everywhere in the engine.

namespace talvo::render {

inline constexpr const char* kQuadVertexShader = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    gl_Position = vec4(a_position.x, -a_position.y, 0.0, 1.0);
}
)";

inline constexpr const char* kCopyFragmentShader = R"(#version 330 core
uniform sampler2D u_source;
in vec2 v_uv;
out vec4 o_color;
void main() {
    o_color = texture(u_source, v_uv);
}
)";

// Row vector (Y', Cb, Cr) minus the offset, times the matrix whose columns are the R, G and B
// coefficient rows of the block.
inline constexpr const char* kNV12FragmentShader = R"(#version 330 core
layout(std140) uniform NV12Constants {
    vec3 u_offset;
    mat3 u_transfer;
};
uniform sampler2D u_luma;
uniform sampler2D u_chroma;
in vec2 v_uv;
out vec4 o_color;
void main() {
    vec3 ycbcr = vec3(texture(u_luma, v_uv).r, texture(u_chroma, v_uv).rg);
    o_color = vec4((ycbcr - u_offset) * u_transfer, 1.0);
}
)";

// Full-target quad as a triangle strip of (x, y, u, v); uv (0, 0) is the source's first row.
inline constexpr float kQuadVertices[16] = {
    -1.0f, -1.0f, 0.0f, 1.0f,
    -1.0f, 1.0f, 0.0f, 0.0f,
    1.0f, -1.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 1.0f, 0.0f,
};

}  // namespace talvo::render
