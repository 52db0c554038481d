#include "include/vs_prelude.glsl"
// As vs_textured with a vertex colour, premultiplied here.
#include "include/vs_textured_block.glsl"
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texcoord;
layout(location = 2) in vec4 a_color;
out vec2 v_texcoord;
out vec4 v_color;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    v_texcoord = ApplyTextureMatrix(a_texcoord);
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
}
