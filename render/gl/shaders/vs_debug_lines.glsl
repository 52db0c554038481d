#include "include/vs_prelude.glsl"
// Debug lines in 3D with their colour as given.
#include "include/vs_mvp_block.glsl"
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
out vec4 v_color;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 1.0);
    FIX_CLIPSPACE(gl_Position);
    v_color = a_color;
}
