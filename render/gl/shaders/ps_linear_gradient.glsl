#include "include/ps_prelude.glsl"
#include "include/ps_gradient_weight.glsl"
// Two-colour linear gradient.
layout(std140) uniform Fragment {
    vec4 fsu_grad_colors[2];
    float fsu_grad_steps_begin;
    float fsu_grad_steps_end;
    float fsu_alpha;
};
in float v_offset;
void main() {
    float weight = GradientWeight(v_offset, fsu_grad_steps_begin, fsu_grad_steps_end);
    o_color = Premultiply(mix(fsu_grad_colors[0], fsu_grad_colors[1], weight), fsu_alpha);
}
