#include "include/vs_prelude.glsl"
// Dashed line along the texcoord's x.
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    float vsu_dash_offset;
    float vsu_dash_scale;
};
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texcoord;
out float v_dash;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    v_dash = (a_texcoord.x - vsu_dash_offset) * vsu_dash_scale;
}
