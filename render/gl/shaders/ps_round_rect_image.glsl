#include "include/ps_prelude.glsl"
// Image in a rounded rectangle with an anti-aliased edge, in pixel coordinates.
layout(std140) uniform Fragment {
    vec2 fsu_center;
    vec2 fsu_axis_a;
    vec2 fsu_axis_b;
    vec2 fsu_extents;
    float fsu_radius;
    vec4 fsu_color_scale;
    vec4 fsu_color_offset;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
void main() {
    vec2 p = gl_FragCoord.xy - fsu_center;
    vec2 r = vec2(dot(p, fsu_axis_a), dot(p, fsu_axis_b));
    vec2 d = r - clamp(r, -fsu_extents, fsu_extents);
    float coverage = clamp(0.71 * (fsu_radius - length(d)) + 0.5, 0.0, 1.0);
    vec4 scale = vec4(fsu_color_scale.rgb, fsu_color_scale.a * coverage);
    o_color = FastColorTransform(texture(u_texture, v_texcoord), scale, fsu_color_offset);
}
