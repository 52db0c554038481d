#include "include/ps_prelude.glsl"
// Chroma key: transparency grows with nearness to the key colour in OKLab.
layout(std140) uniform Fragment {
    vec3 fsu_keyColorLab;
    vec2 fsu_sampleDist;
    float fsu_spillFactor;
    float fsu_dampeningFactor;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
vec3 LinearRgbToOklab(vec3 c) {
    vec3 lms = vec3(0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b,
                    0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b,
                    0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b);
    lms = sign(lms) * pow(abs(lms), vec3(1.0 / 3.0));
    return vec3(0.2104542553 * lms.x + 0.7936177850 * lms.y - 0.0040720468 * lms.z,
                1.9779984951 * lms.x - 2.4285922050 * lms.y + 0.4505937099 * lms.z,
                0.0259040371 * lms.x + 0.7827717662 * lms.y - 0.8086757660 * lms.z);
}
void main() {
    vec2 dist = fsu_sampleDist;
    vec4 centre = texture(u_texture, v_texcoord);
    vec4 around = texture(u_texture, v_texcoord + vec2(dist.x, dist.y * 0.5)) +
                  texture(u_texture, v_texcoord - vec2(dist.x, dist.y * 0.5)) +
                  texture(u_texture, v_texcoord + vec2(dist.x * 0.5, -dist.y)) +
                  texture(u_texture, v_texcoord - vec2(dist.x * 0.5, -dist.y));
    vec3 average = (around.rgb * 2.0 + centre.rgb) / 9.0;
    vec3 d = LinearRgbToOklab(average) - fsu_keyColorLab;
    d.x = d.x * d.x;
    float alpha = pow(clamp(length(d) / fsu_spillFactor, 0.0, 1.0), fsu_dampeningFactor);
    o_color = centre * alpha;
}
