#include "include/ps_prelude.glsl"
// 8-bit paletted image with one transparent index.
layout(std140) uniform Fragment {
    float fsu_paletteRow;
    float fsu_transparentColor;
};
uniform sampler2D u_imageTex;
uniform sampler2D u_paletteTex;
in vec2 v_texcoord;
void main() {
    float index = texture(u_imageTex, v_texcoord).r;
    if (abs(255.0 * index - fsu_transparentColor) < 0.5) {
        o_color = vec4(0.0);
        return;
    }
    o_color = texture(u_paletteTex, vec2(index * (255.0 / 256.0) + 1.0 / 512.0, fsu_paletteRow));
}
