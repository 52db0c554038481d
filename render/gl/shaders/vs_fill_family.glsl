#include "include/vs_prelude.glsl"
#include "include/vs_gradient_point.glsl"
// The vertex stages of the solid fill and of the two-colour linear, two-colour radial and ramp
// gradients in one, for a gathered run that mixes them (GLPassDevice): shapes filled one way and
// stroked another then reach the driver as one multi-draw. Only ever compiled in gathered form,
// whose draw record `talvo_draw` carries in w which of the four the draw is (FillFamily.h). The
// block is the linear gradient's; the others' blocks are its first 64 or 96 bytes, and what lies
// past them is read but not used.
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    vec4 vsu_grad_inv_base;
    vec2 vsu_grad_inv_offset;
    vec2 vsu_grad_p0;
    vec2 vsu_grad_p1;
};
layout(location = 0) in vec2 a_position;
flat out int v_member;
out float v_offset;
out vec2 v_grad_pos;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    v_member = talvo_draw.w;
    v_grad_pos = vec2(0.0);
    v_offset = 0.0;
    if (v_member != 0) {
        vec2 q = GradientPoint(vsu_grad_inv_base, vsu_grad_inv_offset, a_position);
        v_grad_pos = q;
        if (v_member == 1) {
            vec2 u = vsu_grad_p1 - vsu_grad_p0;
            v_offset = dot(u / dot(u, u), q - vsu_grad_p0);
        }
    }
}
