#include "include/vs_prelude.glsl"
// Bitmap fill; a 3 x 3 UV matrix packed row by row into twelve floats.
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    vec4 vsu_uv_matrix_0;
    vec4 vsu_uv_matrix_1;
    vec4 vsu_uv_matrix_2;
};
layout(location = 0) in vec2 a_position;
out vec2 v_texcoord;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    vec3 row0 = vsu_uv_matrix_0.xyz;
    vec3 row1 = vec3(vsu_uv_matrix_0.w, vsu_uv_matrix_1.xy);
    vec3 row2 = vec3(vsu_uv_matrix_1.zw, vsu_uv_matrix_2.x);
    v_texcoord = (a_position.x * row0 + a_position.y * row1 + row2).xy;
}
