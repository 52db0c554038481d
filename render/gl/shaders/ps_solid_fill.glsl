#include "ps_prelude.glsl"
// Solid colour.
#include "ps_part_solid_block.glsl"
void main() {
    o_color = Premultiply(fsu_color, fsu_alpha);
}
