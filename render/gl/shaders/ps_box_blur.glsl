#include "include/ps_prelude.glsl"
// Box blur of premultiplied colour along one axis: the mean of fsu_steps texels centred on the
// pixel (an even count leans half a texel back).
layout(std140) uniform Fragment {
    vec4 fsu_step_size;
    int fsu_steps;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
void main() {
    vec2 stepSize = fsu_step_size.xy;
    vec2 start = v_texcoord - stepSize * float(fsu_steps / 2);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < fsu_steps; ++i) {
        sum += texture(u_texture, start + stepSize * float(i));
    }
    o_color = sum / float(max(fsu_steps, 1));
}
