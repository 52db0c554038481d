#include "include/vs_prelude.glsl"
// Anti-aliased sprite with a colour transform per vertex.
#include "include/vs_sprite.glsl"
out vec4 v_color_scale;
out vec4 v_color_offset;
void main() {
    PlaceSprite();
    int index = clamp(int(a_index), 0, 3);
    v_color_scale = vsu_color_scales[index];
    v_color_offset = vsu_color_offsets[index];
}
