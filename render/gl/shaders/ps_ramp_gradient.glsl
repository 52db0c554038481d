#include "include/ps_prelude.glsl"
// Linear or radial gradient, padded, reflected or repeated, whose colours come from one row of the
// ramp atlas: entry i of the row is the colour at offset i / 255.
layout(std140) uniform Fragment {
    vec2 fsu_grad_p0;
    vec2 fsu_grad_p1;
    float fsu_radius;
    float fsu_alpha;
    float fsu_ramp_v;
    int fsu_grad_linear;
    int fsu_spread;
};
uniform sampler2D u_texture;
in vec2 v_grad_pos;
#include "include/ps_radial_offset.glsl"
void main() {
    float offset;
    if (fsu_grad_linear != 0) {
        vec2 u = fsu_grad_p1 - fsu_grad_p0;
        offset = dot(u / dot(u, u), v_grad_pos - fsu_grad_p0);
    } else {
        offset = RadialOffset(v_grad_pos, fsu_grad_p0, fsu_grad_p1, fsu_radius);
    }
    if (fsu_spread == 2) {
        offset = abs(fract(offset));
    } else if (fsu_spread == 1) {
        offset = 1.0 - abs(1.0 - 2.0 * fract(abs(offset) / 2.0));
    }
    // The ramp is indexed as SWF players index theirs: a place takes the entry nearest to 256 times
    // its offset (the last entry past the end), so entry i's texel centre sits at offset i / 256.
    float u = clamp(offset, 0.0, 1.0) + 0.5 / 256.0;
    o_color = Premultiply(texture(u_texture, vec2(u, fsu_ramp_v)), fsu_alpha);
}
