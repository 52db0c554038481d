#include "include/ps_prelude.glsl"
// Horizontal blur that leaves out masked texels; alpha tells how much unmasked area fed it.
#include "include/ps_blur17.glsl"
uniform sampler2D u_mask;
uniform sampler2D u_texture;
void main() {
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int k = -8; k <= 8; ++k) {
        vec2 at = v_texcoord + vec2(float(k) * fsu_texelsize.x, 0.0);
        float w = kWeights[abs(k)] * (1.0 - texture(u_mask, at).a);
        sum += w * texture(u_texture, at).rgb;
        weights += w;
    }
    o_color = vec4(weights != 0.0 ? sum / weights : sum, weights);
}
