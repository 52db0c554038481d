#version 330 core
// NV12 to RGB: row vector (Y', Cb, Cr) minus the offset, times the matrix whose columns are the R, G
// and B coefficient rows of the block (NV12Tables.h).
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
