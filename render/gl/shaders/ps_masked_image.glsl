#include "include/ps_prelude.glsl"
// Image cut out by a smoothed mask.
uniform sampler2D u_texture;
uniform sampler2D u_mask;
in vec2 v_texcoord;
void main() {
    float alpha = clamp((texture(u_mask, v_texcoord).a - 0.5) / (0.65 - 0.5), 0.0, 1.0);
    o_color = vec4(texture(u_texture, v_texcoord).rgb * alpha, alpha);
}
