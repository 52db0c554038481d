#include "include/ps_prelude.glsl"
// A picture combined with a copy of the colour below it (same size, same place), for the blend
// modes fixed-function blending cannot do. Both hold premultiplied colour; the result is meant to
// be laid over the target with (one, one minus source alpha), which adds the colour below where
// the picture is not opaque. Modes: 0 difference, 1 overlay, 2 hard light.
layout(std140) uniform Fragment {
    int fsu_mode;
};
uniform sampler2D u_texture;
uniform sampler2D u_backdrop;
in vec2 v_texcoord;
vec3 Straight(vec4 c) {
    return c.a > 0.0 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0);
}
// Multiply where `decides` is dark, screen where it is light.
vec3 HardLight(vec3 a, vec3 b, vec3 decides) {
    vec3 multiplied = 2.0 * a * b;
    vec3 screened = 1.0 - 2.0 * (1.0 - a) * (1.0 - b);
    return mix(multiplied, screened, step(vec3(0.5), decides));
}
void main() {
    vec4 top = texture(u_texture, v_texcoord);
    vec4 below = texture(u_backdrop, v_texcoord);
    vec3 s = Straight(top);
    vec3 b = Straight(below);
    vec3 blended;
    if (fsu_mode == 0) {
        blended = abs(s - b);
    } else if (fsu_mode == 1) {
        blended = HardLight(s, b, b);
    } else {
        blended = HardLight(s, b, s);
    }
    // Where the colour below is transparent the picture shows as it is.
    o_color = vec4(top.rgb * (1.0 - below.a) + top.a * below.a * blended, top.a);
}
