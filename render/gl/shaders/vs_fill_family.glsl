#include "include/vs_prelude.glsl"
#include "include/vs_gradient_point.glsl"
// The vertex stages of the solid fill and of the two-colour linear, two-colour radial and ramp
// gradients in one, for a gathered run that mixes them (GLPassDevice): shapes filled one way and
// stroked another then reach the driver as one multi-draw. Only ever compiled in gathered form,
// whose draw record `talvo_draw` carries in w which of the four the draw is (FillFamily.h) and
// whose pool `talvo_blocks` holds the blocks. Every member's vertex block starts with the matrix
// and its fragment block takes two units at least; what lies past those is read where the member
// has it, so a draw reads as many units as its own shaders would.
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
};
layout(location = 0) in vec2 a_position;
flat out int v_member;
flat out vec4 v_more_units[2];  // fragment units 2 and 3
out float v_offset;
out vec2 v_grad_pos;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    v_member = talvo_draw.w;
    v_grad_pos = vec2(0.0);
    v_offset = 0.0;
    v_more_units[0] = vec4(0.0);
    v_more_units[1] = vec4(0.0);
    if (v_member != 0) {
        // The inverse gradient matrix's 2 x 2 part, then its offset and the linear gradient's p0,
        // then its p1 (the linear gradient's vertex block).
        vec4 base = texelFetch(talvo_blocks, talvo_draw.x + 4);
        vec4 offsetAndP0 = texelFetch(talvo_blocks, talvo_draw.x + 5);
        vec2 q = GradientPoint(base, offsetAndP0.xy, a_position);
        v_grad_pos = q;
        if (v_member == 1) {
            vec2 p0 = offsetAndP0.zw;
            vec2 p1 = texelFetch(talvo_blocks, talvo_draw.x + 6).xy;
            vec2 u = p1 - p0;
            v_offset = dot(u / dot(u, u), q - p0);
        }
        v_more_units[0] = texelFetch(talvo_blocks, talvo_draw.y + 2);
        if (v_member == 2) v_more_units[1] = texelFetch(talvo_blocks, talvo_draw.y + 3);
    }
}
