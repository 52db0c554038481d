#include "include/ps_prelude.glsl"
// Solid colour.
#include "include/ps_solid_block.glsl"
void main() {
    o_color = Premultiply(fsu_color, fsu_alpha);
}
