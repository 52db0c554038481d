#include "include/ps_prelude.glsl"
// Colour transform of the texture.
#include "include/ps_color_transform_block.glsl"
uniform sampler2D u_texture;
in vec2 v_texcoord;
void main() {
    o_color = FastColorTransform(texture(u_texture, v_texcoord), fsu_color_scale, fsu_color_offset);
}
