#include "include/ps_prelude.glsl"
// Box filter for strong minification.
layout(std140) uniform Fragment {
    ivec2 fsu_sample_count;
    vec2 fsu_start_offset;
    vec2 fsu_sample_dist;
    float fsu_sample_weight;
    vec4 fsu_color_scale;
    vec4 fsu_color_offset;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
void main() {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < fsu_sample_count.x; ++i) {
        for (int j = 0; j < fsu_sample_count.y; ++j) {
            sum += texture(u_texture, v_texcoord + fsu_start_offset + vec2(i, j) * fsu_sample_dist);
        }
    }
    o_color = FastColorTransform(sum * fsu_sample_weight, fsu_color_scale, fsu_color_offset);
}
