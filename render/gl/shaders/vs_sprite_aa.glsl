#include "vs_prelude.glsl"
// Anti-aliased sprite.
#include "vs_part_sprite.glsl"
void main() {
    PlaceSprite();
}
