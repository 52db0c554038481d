#include "include/ps_prelude.glsl"
#include "include/ps_gradient_weight.glsl"
// Two-colour radial gradient with a focal point.
layout(std140) uniform Fragment {
    vec2 fsu_grad_p0;
    vec2 fsu_grad_p1;
    vec4 fsu_grad_colors[2];
    float fsu_grad_steps_begin;
    float fsu_grad_steps_end;
    float fsu_radius;
    float fsu_alpha;
};
in vec2 v_grad_pos;
#include "include/ps_radial_offset.glsl"
void main() {
    float offset = RadialOffset(v_grad_pos, fsu_grad_p0, fsu_grad_p1, fsu_radius);
    float weight = GradientWeight(offset, fsu_grad_steps_begin, fsu_grad_steps_end);
    o_color = Premultiply(mix(fsu_grad_colors[0], fsu_grad_colors[1], weight), fsu_alpha);
}
