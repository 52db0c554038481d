#include "include/ps_prelude.glsl"
// Anti-aliased sprite with the colour transform of its vertices.
#include "include/ps_sprite.glsl"
in vec4 v_color_scale;
in vec4 v_color_offset;
void main() {
    o_color = SpriteColor(clamp(v_color_scale, 0.0, 1.0), clamp(v_color_offset, 0.0, 1.0));
}
