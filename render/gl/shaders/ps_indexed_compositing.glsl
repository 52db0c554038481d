#include "include/ps_prelude.glsl"
// A palette image composed of a reference frame and a delta inside a sub-rectangle.
layout(std140) uniform Fragment {
    vec2 fsu_palette_offsets;
    vec2 fsu_palette_dim;
    vec2 fsu_color_index_multiplier;
    vec2 fsu_transparent_color_index;
    vec2 fsu_reference_color_index;
    vec2 fsu_palette_texel_center;
    float fsu_alpha;
};
uniform sampler2D u_ref_texture;
uniform sampler2D u_delta_texture;
uniform sampler2D u_palette_texture;
in vec2 v_texcoord;
in vec2 v_texcoord1;
vec4 PaletteColor(float offset) {
    return texture(u_palette_texture, vec2(fract(offset), floor(offset) / fsu_palette_dim.y + fsu_palette_texel_center.y));
}
void main() {
    vec4 ref = texture(u_ref_texture, v_texcoord);
    vec4 delta = texture(u_delta_texture, v_texcoord1);
    vec2 index = vec2(ref.r + ref.g * fsu_color_index_multiplier.x, delta.r + delta.g * fsu_color_index_multiplier.y);
    vec2 offset = index * fsu_palette_dim.x + fsu_palette_offsets + fsu_palette_texel_center.x;
    vec2 opaque = step(0.5, abs(index * 255.0 - fsu_transparent_color_index));
    bool inside = all(greaterThanEqual(v_texcoord1, vec2(0.0))) && all(lessThanEqual(v_texcoord1, vec2(1.0)));
    float deltaOpaque = inside ? opaque.y : 1.0;
    vec4 result = PaletteColor(offset.x) * opaque.x * deltaOpaque;
    if (inside && opaque.y > 0.0 && fsu_reference_color_index.x >= 0.5 &&
        abs(index.y * 255.0 - fsu_reference_color_index.y) >= 0.5) {
        result = PaletteColor(offset.y);
    }
    o_color = Premultiply(result, fsu_alpha);
}
