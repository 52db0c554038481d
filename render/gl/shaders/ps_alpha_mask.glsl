#include "include/ps_prelude.glsl"
// Alpha mask; nearly transparent fragments are dropped so they leave the stencil alone.
#include "include/ps_color_transform_block.glsl"
uniform sampler2D u_texture;
in vec2 v_texcoord;
in vec4 v_color;
void main() {
    float alpha = v_color.a * texture(u_texture, v_texcoord).r * fsu_color_scale.a;
    if (alpha < 0.01) {
        discard;
    }
    o_color = vec4(v_color.rgb * alpha, alpha);
}
