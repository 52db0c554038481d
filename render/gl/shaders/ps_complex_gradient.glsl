#include "include/ps_prelude.glsl"
#include "include/ps_gradient_weight.glsl"
// Gradient of up to 15 colours, linear or radial, padded, repeated or reflected.
layout(std140) uniform Fragment {
    vec2 fsu_grad_p0;
    vec2 fsu_grad_p1;
    vec4 fsu_grad_colors[15];
    vec4 fsu_grad_steps[4];
    float fsu_radius;
    float fsu_alpha;
    int fsu_grad_linear;
    int fsu_count;
    int fsu_spread_repeat;
    int fsu_spread_reflect;
};
in vec2 v_grad_pos;
#include "include/ps_radial_offset.glsl"
float Stop(int k) { return fsu_grad_steps[k >> 2][k & 3]; }
vec4 Blend(vec4 color, int k, float offset) {
    return mix(color, fsu_grad_colors[k], GradientWeight(offset, Stop(k - 1), Stop(k)));
}
void main() {
    float offset;
    if (fsu_grad_linear != 0) {
        vec2 u = fsu_grad_p1 - fsu_grad_p0;
        offset = dot(u / dot(u, u), v_grad_pos - fsu_grad_p0);
    } else {
        offset = RadialOffset(v_grad_pos, fsu_grad_p0, fsu_grad_p1, fsu_radius);
    }
    if (fsu_spread_repeat != 0) {
        offset = abs(fract(offset));
    }
    if (fsu_spread_reflect != 0) {
        offset = 1.0 - abs(1.0 - 2.0 * fract(abs(offset) / 2.0));
    }
    vec4 color = fsu_grad_colors[0];
    for (int k = 1; k < 8; ++k) {
        color = Blend(color, k, offset);
    }
    if (fsu_count > 8) {
        for (int k = 8; k < 15; ++k) {
            color = Blend(color, k, offset);
        }
    }
    o_color = Premultiply(color, fsu_alpha);
}
