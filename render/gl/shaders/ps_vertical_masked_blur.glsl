#include "include/ps_prelude.glsl"
// Vertical blur weighted by each sample's own alpha.
#include "include/ps_blur17.glsl"
uniform sampler2D u_texture;
void main() {
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int k = -8; k <= 8; ++k) {
        vec4 texel = texture(u_texture, v_texcoord + vec2(0.0, float(k) * fsu_texelsize.y));
        float w = kWeights[abs(k)] * texel.a;
        sum += w * texel.rgb;
        weights += w;
    }
    o_color = vec4(weights != 0.0 ? sum / weights : sum, 1.0);
}
