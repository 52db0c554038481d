#include "include/ps_prelude.glsl"
// Solid colour cut by a one-row dash pattern.
#include "include/ps_solid_block.glsl"
uniform sampler2D u_texture;
in float v_dash;
void main() {
    o_color = Premultiply(fsu_color, fsu_alpha * texture(u_texture, vec2(v_dash, 0.5)).r);
}
