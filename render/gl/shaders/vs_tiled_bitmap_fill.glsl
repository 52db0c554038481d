#include "include/vs_prelude.glsl"
// One tile of a repeated bitmap fill.
#include "include/vs_tiles.glsl"
void main() {
    vec2 tilePosition = vsu_base_tile + TileNumber();
    vec2 repetition = floor(tilePosition / vsu_num_tiles);
    vec2 tile = tilePosition - repetition * vsu_num_tiles;
    vec2 offset = TileOffset(tile, a_position.xy);
    vec2 position = repetition * vsu_image_size + TileOrigin(tile) + offset;
    vec2 texcoord = offset * TileUvScale(tile);
    if (vsu_clamp_tex_coords != 0) {
        texcoord = mix(texcoord, vsu_clip_rect.xy, lessThan(repetition, vec2(0.0)));
        texcoord = mix(texcoord, vsu_clip_rect.zw, greaterThan(repetition, vec2(0.0)));
    }
    v_texcoord = texcoord;
    gl_Position = vsu_mvp_matrix * vec4(position, a_position.z, 1.0);
    FIX_CLIPSPACE(gl_Position);
}
