#include "include/ps_prelude.glsl"
// Box blur of premultiplied colour along one axis: the mean of fsu_steps texels centred on the
// pixel (an even count leans half a texel back). Pairs of texels come from one bilinear tap
// between them, so a box of n texels costs n / 2 + 1 taps.
layout(std140) uniform Fragment {
    vec4 fsu_step_size;
    int fsu_steps;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
void main() {
    vec2 stepSize = fsu_step_size.xy;
    int steps = max(fsu_steps, 1);
    vec2 first = v_texcoord - stepSize * float(steps / 2);
    vec4 sum = vec4(0.0);
    int pairs = steps / 2;
    for (int i = 0; i < pairs; ++i) {
        sum += 2.0 * texture(u_texture, first + stepSize * (float(2 * i) + 0.5));
    }
    if (steps - 2 * pairs == 1) {
        sum += texture(u_texture, first + stepSize * float(steps - 1));
    }
    o_color = sum / float(steps);
}
