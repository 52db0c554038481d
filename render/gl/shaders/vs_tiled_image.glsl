#include "include/vs_prelude.glsl"
// One tile of a tiled image, clamped to the visible part.
#include "include/vs_tiles.glsl"
void main() {
    vec2 tile = TileNumber();
    vec2 origin = TileOrigin(tile);
    vec2 position = clamp(origin + TileOffset(tile, a_position.xy), vsu_clip_rect.xy, vsu_clip_rect.zw);
    v_texcoord = (position - origin) * TileUvScale(tile);
    gl_Position = vsu_mvp_matrix * vec4(position, a_position.z, 1.0);
    FIX_CLIPSPACE(gl_Position);
}
