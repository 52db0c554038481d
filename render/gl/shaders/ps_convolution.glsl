#include "include/ps_prelude.glsl"
// A convolution kernel over straight colour: each tap's colour times its factor, summed, divided,
// the bias added and clamped, then premultiplied again. Only the content rectangle (texel centres of
// its edge texels) counts as the picture: a tap beyond it reads its edge (clamp) or the default
// colour; the pixels drawn are those of the rectangle. Without preserve-alpha the alpha is convolved
// as well; with it the pixel keeps its own.
layout(std140) uniform Fragment {
    vec4 fsu_kernel[57];
    vec4 fsu_default_color;
    vec4 fsu_bounds;
    vec2 fsu_step;
    float fsu_divisor;
    float fsu_bias;
    int fsu_width;
    int fsu_height;
    int fsu_clamp;
    int fsu_preserve_alpha;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
vec4 Straight(vec4 c) {
    return c.a > 0.0 ? vec4(clamp(c.rgb / c.a, 0.0, 1.0), c.a) : vec4(0.0);
}
// Half a texel of slack: the limits are texel centres and taps land on centres too.
bool Inside(vec2 p) {
    vec2 slack = 0.5 / vec2(textureSize(u_texture, 0));
    return all(greaterThanEqual(p, fsu_bounds.xy - slack)) && all(lessThanEqual(p, fsu_bounds.zw + slack));
}
vec4 Tap(vec2 p) {
    if (fsu_clamp != 0) return Straight(texture(u_texture, clamp(p, fsu_bounds.xy, fsu_bounds.zw)));
    return Inside(p) ? Straight(texture(u_texture, p)) : fsu_default_color;
}
void main() {
    vec2 first = v_texcoord - fsu_step * vec2(float((fsu_width - 1) / 2), float((fsu_height - 1) / 2));
    vec4 sum = vec4(0.0);
    for (int y = 0; y < fsu_height; ++y) {
        for (int x = 0; x < fsu_width; ++x) {
            int i = y * fsu_width + x;
            float factor = fsu_kernel[i / 4][i % 4];
            if (factor != 0.0) sum += factor * Tap(first + fsu_step * vec2(float(x), float(y)));
        }
    }
    vec4 c = clamp(sum / fsu_divisor + vec4(fsu_bias), 0.0, 1.0);
    if (fsu_preserve_alpha != 0) c.a = Straight(texture(u_texture, clamp(v_texcoord, fsu_bounds.xy, fsu_bounds.zw))).a;
    o_color = vec4(c.rgb * c.a, c.a);
}
