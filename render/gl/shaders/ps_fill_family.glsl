#include "include/ps_prelude.glsl"
#include "include/ps_gradient_weight.glsl"
// The pixel stages of the solid fill (member 0), the two-colour linear (1) and radial (2) gradients
// and the ramp gradient (3) in one, each reading its own block's layout from the draw's fragment
// units and computing exactly as its own shader does. See vs_fill_family.glsl.
layout(std140) uniform Fragment {
    vec4 fsu_units[2];
};
flat in vec4 v_more_units[2];
uniform sampler2D u_texture;
flat in int v_member;
in float v_offset;
in vec2 v_grad_pos;
#include "include/ps_radial_offset.glsl"
void main() {
    if (v_member == 0) {
        o_color = Premultiply(fsu_units[0], fsu_units[1].x);
    } else if (v_member == 1) {
        float weight = GradientWeight(v_offset, v_more_units[0].x, v_more_units[0].y);
        o_color = Premultiply(mix(fsu_units[0], fsu_units[1], weight), v_more_units[0].z);
    } else if (v_member == 2) {
        float offset = RadialOffset(v_grad_pos, fsu_units[0].xy, fsu_units[0].zw, v_more_units[1].z);
        float weight = GradientWeight(offset, v_more_units[1].x, v_more_units[1].y);
        o_color = Premultiply(mix(fsu_units[1], v_more_units[0], weight), v_more_units[1].w);
    } else {
        vec2 p0 = fsu_units[0].xy;
        vec2 p1 = fsu_units[0].zw;
        float offset;
        if (floatBitsToInt(fsu_units[1].w) != 0) {
            vec2 u = p1 - p0;
            offset = dot(u / dot(u, u), v_grad_pos - p0);
        } else {
            offset = RadialOffset(v_grad_pos, p0, p1, fsu_units[1].x);
        }
        int spread = floatBitsToInt(v_more_units[0].x);
        if (spread == 2) {
            offset = abs(fract(offset));
        } else if (spread == 1) {
            offset = 1.0 - abs(1.0 - 2.0 * fract(abs(offset) / 2.0));
        }
        // As the ramp gradient's own shader: entry i's texel centre sits at offset i / 256.
        float u = clamp(offset, 0.0, 1.0) + 0.5 / 256.0;
        o_color = Premultiply(texture(u_texture, vec2(u, fsu_units[1].z)), fsu_units[1].y);
    }
}
