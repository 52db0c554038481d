#include "../include/vs_prelude.glsl"
// The full-target quad of the blits: positions in clip space, uv (0, 0) on the source's first row.
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    gl_Position = vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
}
