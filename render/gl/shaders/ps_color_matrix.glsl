#include "include/ps_prelude.glsl"
// A 4 x 5 colour matrix on straight colour: each channel is its row's dot product with the input
// plus its offset, clamped; the result is premultiplied again.
layout(std140) uniform Fragment {
    vec4 fsu_red;
    vec4 fsu_green;
    vec4 fsu_blue;
    vec4 fsu_alpha;
    vec4 fsu_offset;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
void main() {
    vec4 c = texture(u_texture, v_texcoord);
    vec4 straight = c.a > 0.0 ? vec4(clamp(c.rgb / c.a, 0.0, 1.0), c.a) : vec4(0.0);
    vec4 m = clamp(vec4(dot(fsu_red, straight), dot(fsu_green, straight), dot(fsu_blue, straight),
                        dot(fsu_alpha, straight)) + fsu_offset, 0.0, 1.0);
    o_color = vec4(m.rgb * m.a, m.a);
}
