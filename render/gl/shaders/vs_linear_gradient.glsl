#include "include/vs_prelude.glsl"
#include "include/vs_gradient_point.glsl"
// Linear gradient; the offset along the axis from p0 (0) to p1 (1).
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    vec4 vsu_grad_inv_base;
    vec2 vsu_grad_inv_offset;
    vec2 vsu_grad_p0;
    vec2 vsu_grad_p1;
};
layout(location = 0) in vec2 a_position;
out float v_offset;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    vec2 q = GradientPoint(vsu_grad_inv_base, vsu_grad_inv_offset, a_position);
    vec2 u = vsu_grad_p1 - vsu_grad_p0;
    v_offset = dot(u / dot(u, u), q - vsu_grad_p0);
}
