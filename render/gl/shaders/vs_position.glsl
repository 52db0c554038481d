#include "include/vs_prelude.glsl"
// Position only.
#include "include/vs_mvp_block.glsl"
layout(location = 0) in vec2 a_position;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
}
