#include "include/ps_prelude.glsl"
// Anti-aliased sprite.
#include "include/ps_sprite.glsl"
void main() {
    o_color = SpriteColor(fsu_color_scale, fsu_color_offset);
}
