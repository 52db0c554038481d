#include "include/ps_prelude.glsl"
// A picture's coverage looked up in a 256-entry gradient ramp (straight colour, one atlas row),
// for the gradient glow and the gradient bevel. The glow reads the coverage moved by the offset,
// strengthened and clamped; the bevel reads the coverage moved back along the offset minus the
// coverage moved forward, so the edges facing against the offset land past the ramp's middle and
// the edges facing along it before the middle, where flat areas stay. The result is premultiplied.
layout(std140) uniform Fragment {
    vec2 fsu_offset;
    float fsu_strength;
    float fsu_ramp_v;
    int fsu_bevel;
};
uniform sampler2D u_texture;
uniform sampler2D u_ramp;
in vec2 v_texcoord;
void main() {
    float moved = texture(u_texture, v_texcoord - fsu_offset).a;
    float position;
    if (fsu_bevel != 0) {
        float against = texture(u_texture, v_texcoord + fsu_offset).a;
        position = 0.5 + 0.5 * clamp(fsu_strength * (against - moved), -1.0, 1.0);
    } else {
        position = clamp(fsu_strength * moved, 0.0, 1.0);
    }
    // Texel centres: entry 0 at position 0, entry 255 at position 1.
    vec4 c = texture(u_ramp, vec2((position * 255.0 + 0.5) / 256.0, fsu_ramp_v));
    o_color = vec4(c.rgb * c.a, c.a);
}
