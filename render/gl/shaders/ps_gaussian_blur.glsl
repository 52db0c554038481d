#include "include/ps_prelude.glsl"
// Alpha-only Gaussian of radius 6 from seven bilinear taps along fsu_texelsize.
layout(std140) uniform Fragment {
    vec2 fsu_texelsize;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
const float kOffsets[7] = float[7](-5.3518057, -3.4039848, -1.4584296, 0.4861147, 2.4309986, 4.3775406, 6.0);
const float kWeights[7] = float[7](0.0527110, 0.1394403, 0.2393373, 0.2666408, 0.1928278, 0.0904987, 0.0185440);
void main() {
    float alpha = 0.0;
    for (int i = 0; i < 7; ++i) {
        alpha += kWeights[i] * texture(u_texture, v_texcoord + kOffsets[i] * fsu_texelsize).a;
    }
    o_color = vec4(0.0, 0.0, 0.0, alpha);
}
