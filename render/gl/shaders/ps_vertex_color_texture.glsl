#include "include/ps_prelude.glsl"
// Colour transform of vertex colour times texture.
#include "include/ps_color_transform_block.glsl"
uniform sampler2D u_texture;
in vec2 v_texcoord;
in vec4 v_color;
void main() {
    o_color = FastColorTransform(v_color * texture(u_texture, v_texcoord), fsu_color_scale, fsu_color_offset);
}
