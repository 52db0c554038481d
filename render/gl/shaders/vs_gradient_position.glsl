#include "include/vs_prelude.glsl"
#include "include/vs_gradient_point.glsl"
// Radial and complex gradients; the point in gradient space.
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    vec4 vsu_grad_inv_base;
    vec2 vsu_grad_inv_offset;
};
layout(location = 0) in vec2 a_position;
out vec2 v_grad_pos;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    v_grad_pos = GradientPoint(vsu_grad_inv_base, vsu_grad_inv_offset, a_position);
}
