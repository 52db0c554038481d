#include "include/ps_prelude.glsl"
// Alpha-only blur from bilinear taps two texels apart, each averaging a pair of texels.
layout(std140) uniform Fragment {
    vec4 fsu_step_size;
    int fsu_steps;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
void main() {
    int halfSteps = fsu_steps / 2;
    vec2 stepSize = fsu_step_size.xy;
    vec2 start = v_texcoord - stepSize * (float(halfSteps) - 0.5);
    float sum = 0.0;
    for (int i = 0; i < halfSteps; ++i) {
        sum += texture(u_texture, start + stepSize * float(2 * i)).a;
    }
    sum = sum * 2.0 + texture(u_texture, start + stepSize * (float(2 * halfSteps) - 0.5)).a;
    o_color = vec4(0.0, 0.0, 0.0, sum / float(fsu_steps));
}
