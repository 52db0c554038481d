// The tiled shaders cut an image into 512-pixel tiles overlapping by 8 pixels; a tile's span starts
// 8 pixels in on every axis but the first and ends 8 pixels short on every axis but the last.
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    vec4 vsu_clip_rect;
    vec2 vsu_image_size;
    vec2 vsu_num_tiles;
    vec2 vsu_edge_uv_scale;
    vec2 vsu_base_tile;
    int vsu_tile;
    int vsu_clamp_tex_coords;
};
layout(location = 0) in vec3 a_position;
layout(location = 1) in float a_instance;
out vec2 v_texcoord;
const float kTileSize = 512.0;
const float kTileStep = 496.0;
const float kTileOverlap = 8.0;
vec2 TileOrigin(vec2 tile) { return tile * kTileStep; }
bvec2 IsLastTile(vec2 tile) { return equal(tile, vsu_num_tiles - 1.0); }
vec2 TileOffset(vec2 tile, vec2 corner) {
    vec2 start = step(1.0, tile) * kTileOverlap;
    vec2 end = mix(vec2(kTileSize - kTileOverlap), vec2(kTileSize), IsLastTile(tile));
    end = min(end, vsu_image_size - TileOrigin(tile));
    return mix(start, end, corner);
}
vec2 TileUvScale(vec2 tile) { return mix(vec2(1.0 / kTileSize), vsu_edge_uv_scale, IsLastTile(tile)); }
vec2 TileNumber() { return vec2(float(vsu_tile % 256), float(vsu_tile / 256)); }
