#include "include/vs_prelude.glsl"
// Anti-aliased sprite.
#include "include/vs_sprite.glsl"
void main() {
    PlaceSprite();
}
