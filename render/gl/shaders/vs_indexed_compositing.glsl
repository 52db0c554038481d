#include "include/vs_prelude.glsl"
// A second texcoord for the sub-rectangle of indexed compositing.
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    vec2 vsu_subrect_scale;
    vec2 vsu_subrect_offset;
};
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texcoord;
out vec2 v_texcoord;
out vec2 v_texcoord1;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    v_texcoord = a_texcoord;
    v_texcoord1 = vsu_subrect_scale * a_texcoord + vsu_subrect_offset;
}
