#include "include/ps_prelude.glsl"
// Alpha cutout: the texture's red channel masks the vertex colour.
#include "include/ps_color_transform_block.glsl"
uniform sampler2D u_texture;
in vec2 v_texcoord;
in vec4 v_color;
void main() {
    float mask = texture(u_texture, v_texcoord).r;
    o_color = FastColorTransform(v_color, vec4(fsu_color_scale.rgb, fsu_color_scale.a * mask), fsu_color_offset);
}
