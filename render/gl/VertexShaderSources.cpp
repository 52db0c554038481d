/*
 * Holds the GLSL 3.30 vertex shader texts of the GL back end, indexed 0 to 15, and returns them by
 * index. Each text relies on kVertexShaderPrelude for its #version line and the FIX_CLIPSPACE
 * macro, which every text applies to gl_Position right after setting it. Shaders that share a
 * uniform block or helper code are built by putting a macro of source text before a raw string,
 * which C++ joins into one literal. Attribute locations are fixed in the text with layout
 * qualifiers, and uniform blocks use std140, so their byte offsets are known on the CPU side.
 */
#include <string>

#include "render/backend/RenderBackend.h"
#include "render/gl/ShaderSources.h"

namespace talvo::render {

// FIX_CLIPSPACE negates clip-space y, mirroring the output vertically. Being an assignment, it
// needs a variable such as gl_Position, not an expression. The prelude carries the #version line,
// which GLSL requires before any other code, so it goes first in the compiled source.
const char* const kVertexShaderPrelude = R"(#version 330 core
#define FIX_CLIPSPACE(p) p.y = -p.y
)";

namespace {

// In std140 a mat4 takes 64 bytes and each vec3 or vec4 starts on a 16-byte boundary. So in every
// block opening with vsu_mvp_matrix, the matrix is at offset 0 and the next member at 64;
// vsu_texture_matrix_s and vsu_texture_matrix_t sit at 64 and 80. In the tile block, vsu_tile is
// at 112. In the sprite block, vsu_pad0 follows vsu_image_size, so vsu_viewport_scale is at 224
// and vsu_radius at 228. The colour arrays, with a 16-byte stride, start at 240 and 304.
#define MVP_ONLY_BLOCK \
    "layout(std140) uniform Vertex {\n" \
    "    mat4 vsu_mvp_matrix;\n" \
    "};\n"

// VS 0 and VS 1 share the block; VS 1 adds the vertex colour.
#define TEXTURED_VERTEX_BLOCK \
    "layout(std140) uniform Vertex {\n" \
    "    mat4 vsu_mvp_matrix;\n" \
    "    vec3 vsu_texture_matrix_s;\n" \
    "    vec3 vsu_texture_matrix_t;\n" \
    "};\n"

// The tiled pipelines cut an image into 512-pixel tiles overlapping by 8 pixels; a tile's span
// starts 8 pixels in on every axis but the first and ends 8 pixels short on every axis but the last.
#define TILE_BLOCK_AND_SPAN \
    "layout(std140) uniform Vertex {\n" \
    "    mat4 vsu_mvp_matrix;\n" \
    "    vec4 vsu_clip_rect;\n" \
    "    vec2 vsu_image_size;\n" \
    "    vec2 vsu_num_tiles;\n" \
    "    vec2 vsu_edge_uv_scale;\n" \
    "    vec2 vsu_base_tile;\n" \
    "    int vsu_tile;\n" \
    "    int vsu_clamp_tex_coords;\n" \
    "};\n" \
    "layout(location = 0) in vec3 a_position;\n" \
    "layout(location = 1) in float a_instance;\n" \
    "out vec2 v_texcoord;\n" \
    "const float kTileSize = 512.0;\n" \
    "const float kTileStep = 496.0;\n" \
    "const float kTileOverlap = 8.0;\n" \
    "vec2 TileOrigin(vec2 tile) { return tile * kTileStep; }\n" \
    "bvec2 IsLastTile(vec2 tile) { return equal(tile, vsu_num_tiles - 1.0); }\n" \
    "vec2 TileOffset(vec2 tile, vec2 corner) {\n" \
    "    vec2 start = step(1.0, tile) * kTileOverlap;\n" \
    "    vec2 end = mix(vec2(kTileSize - kTileOverlap), vec2(kTileSize), IsLastTile(tile));\n" \
    "    end = min(end, vsu_image_size - TileOrigin(tile));\n" \
    "    return mix(start, end, corner);\n" \
    "}\n" \
    "vec2 TileUvScale(vec2 tile) { return mix(vec2(1.0 / kTileSize), vsu_edge_uv_scale, IsLastTile(tile)); }\n" \
    "vec2 TileNumber() { return vec2(float(vsu_tile % 256), float(vsu_tile / 256)); }\n"

// VS 14 and VS 15: a sprite whose edge vertices are pushed out (or in) by a fixed distance in
// device coordinates, so its anti-aliased rim keeps one width at every zoom.
#define SPRITE_BLOCK_AND_MOVE \
    "layout(std140) uniform Vertex {\n" \
    "    mat4 vsu_model_matrix;\n" \
    "    mat4 vsu_vp_matrix;\n" \
    "    mat4 vsu_inv_vp_matrix;\n" \
    "    vec4 vsu_clip_rect;\n" \
    "    vec2 vsu_image_size;\n" \
    "    vec2 vsu_pad0;\n" \
    "    float vsu_viewport_scale;\n" \
    "    float vsu_radius;\n" \
    "    vec4 vsu_color_scales[4];\n" \
    "    vec4 vsu_color_offsets[4];\n" \
    "};\n" \
    "layout(location = 0) in vec2 a_position;\n" \
    "layout(location = 1) in float a_offset;\n" \
    "layout(location = 2) in float a_index;\n" \
    "out vec2 v_texcoord;\n" \
    "void PlaceSprite() {\n" \
    "    vec4 rect = vsu_clip_rect;\n" \
    "    if (a_offset < 0.0) {\n" \
    "        rect += vec4(vsu_radius, vsu_radius, -vsu_radius, -vsu_radius);\n" \
    "    }\n" \
    "    vec2 centre = (vsu_clip_rect.xy + vsu_clip_rect.zw) * 0.5;\n" \
    "    vec2 point = clamp(a_position * vsu_image_size, rect.xy, rect.zw);\n" \
    "    vec2 away = point - centre;\n" \
    "    vec2 direction = dot(away, away) > 0.0 ? normalize(away) : vec2(0.0);\n" \
    "    vec4 world = vsu_model_matrix * vec4(point, 0.0, 1.0);\n" \
    "    vec4 clip = vsu_vp_matrix * world;\n" \
    "    vec4 pushedClip = vsu_vp_matrix * (vsu_model_matrix * vec4(point + direction * a_offset, 0.0, 1.0));\n" \
    "    vec2 ndc = clip.xy / clip.w;\n" \
    "    vec2 move = pushedClip.xy / pushedClip.w - ndc;\n" \
    "    float moveLength = length(move);\n" \
    "    vec2 movedNdc = moveLength > 0.0 ? ndc + move * (vsu_viewport_scale / moveLength) : ndc;\n" \
    "    vec4 moved = vsu_inv_vp_matrix * vec4(movedNdc, clip.z / clip.w, 1.0);\n" \
    "    moved = vec4(moved.xyz / moved.w, 1.0);\n" \
    "    vec4 worldCentre = vsu_model_matrix * vec4(centre, 0.0, 1.0);\n" \
    "    float before = length(world.xyz / world.w - worldCentre.xyz / worldCentre.w);\n" \
    "    float k = before > 0.0 ? length(moved.xyz - worldCentre.xyz / worldCentre.w) / before : 1.0;\n" \
    "    v_texcoord = (point - centre) * k / (vsu_clip_rect.zw - vsu_clip_rect.xy) + 0.5;\n" \
    "    gl_Position = vsu_vp_matrix * moved;\n" \
    "    FIX_CLIPSPACE(gl_Position);\n" \
    "}\n"

// VS 0: textured quad with a texture matrix.
const char* const kVS0 = TEXTURED_VERTEX_BLOCK R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texcoord;
out vec2 v_texcoord;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    vec3 t = vec3(a_texcoord, 1.0);
    v_texcoord = vec2(dot(vsu_texture_matrix_s, t), dot(vsu_texture_matrix_t, t));
}
)";

// VS 1: as VS 0 with a vertex colour, premultiplied here.
const char* const kVS1 = TEXTURED_VERTEX_BLOCK R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texcoord;
layout(location = 2) in vec4 a_color;
out vec2 v_texcoord;
out vec4 v_color;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    vec3 t = vec3(a_texcoord, 1.0);
    v_texcoord = vec2(dot(vsu_texture_matrix_s, t), dot(vsu_texture_matrix_t, t));
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
}
)";

// VS 2: linear gradient; the offset along the axis from p0 (0) to p1 (1).
const char* const kVS2 = R"(
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    vec4 vsu_grad_inv_base;
    vec2 vsu_grad_inv_offset;
    vec2 vsu_grad_p0;
    vec2 vsu_grad_p1;
};
layout(location = 0) in vec2 a_position;
out float v_offset;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    vec2 q = vec2(dot(vsu_grad_inv_base.xy, a_position), dot(vsu_grad_inv_base.zw, a_position)) + vsu_grad_inv_offset;
    vec2 u = vsu_grad_p1 - vsu_grad_p0;
    v_offset = dot(u / dot(u, u), q - vsu_grad_p0);
}
)";

// VS 3: radial and complex gradients; the point in gradient space.
const char* const kVS3 = R"(
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    vec4 vsu_grad_inv_base;
    vec2 vsu_grad_inv_offset;
};
layout(location = 0) in vec2 a_position;
out vec2 v_grad_pos;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    v_grad_pos = vec2(dot(vsu_grad_inv_base.xz, a_position), dot(vsu_grad_inv_base.yw, a_position)) + vsu_grad_inv_offset;
}
)";

// VS 4: one tile of a tiled image, clamped to the visible part.
const char* const kVS4 = TILE_BLOCK_AND_SPAN R"(
void main() {
    vec2 tile = TileNumber();
    vec2 origin = TileOrigin(tile);
    vec2 position = clamp(origin + TileOffset(tile, a_position.xy), vsu_clip_rect.xy, vsu_clip_rect.zw);
    v_texcoord = (position - origin) * TileUvScale(tile);
    gl_Position = vsu_mvp_matrix * vec4(position, a_position.z, 1.0);
    FIX_CLIPSPACE(gl_Position);
}
)";

// VS 5: one tile of a repeated bitmap fill.
const char* const kVS5 = TILE_BLOCK_AND_SPAN R"(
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
)";

// VS 6: bitmap fill; a 3 x 3 UV matrix packed row by row into twelve floats.
const char* const kVS6 = R"(
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    vec4 vsu_uv_matrix_0;
    vec4 vsu_uv_matrix_1;
    vec4 vsu_uv_matrix_2;
};
layout(location = 0) in vec2 a_position;
out vec2 v_texcoord;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    vec3 row0 = vsu_uv_matrix_0.xyz;
    vec3 row1 = vec3(vsu_uv_matrix_0.w, vsu_uv_matrix_1.xy);
    vec3 row2 = vec3(vsu_uv_matrix_1.zw, vsu_uv_matrix_2.x);
    v_texcoord = (a_position.x * row0 + a_position.y * row1 + row2).xy;
}
)";

// VS 7: texcoord unchanged, premultiplied vertex colour.
const char* const kVS7 = MVP_ONLY_BLOCK R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texcoord;
layout(location = 2) in vec4 a_color;
out vec2 v_texcoord;
out vec4 v_color;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    v_texcoord = a_texcoord;
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
}
)";

// VS 8: position only.
const char* const kVS8 = MVP_ONLY_BLOCK R"(
layout(location = 0) in vec2 a_position;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
}
)";

// VS 9: positions already in clip space.
const char* const kVS9 = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texcoord;
out vec2 v_texcoord;
void main() {
    gl_Position = vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    v_texcoord = a_texcoord;
}
)";

// VS 10: a stroke that keeps its width in pixels at every zoom; vertices move along the miter of
// their two tangents, and the dash coordinate follows the widened edge.
const char* const kVS10 = R"(
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    vec4 vsu_inv_mvp;
    vec2 vsu_viewport_scale;
    vec2 vsu_inv_viewport_scale;
    float vsu_stroke_width;
    float vsu_dash_offset;
    float vsu_dash_scale;
};
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_tangent1;
layout(location = 2) in vec2 a_tangent2;
layout(location = 3) in float a_stroke_length;
out float v_dash;
void main() {
    vec4 position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    mat2 linear = mat2(vsu_mvp_matrix[0].xy, vsu_mvp_matrix[1].xy);
    vec2 a = linear * a_tangent1 * vsu_viewport_scale;
    vec2 b = linear * a_tangent2 * vsu_viewport_scale;
    vec2 na = normalize(vec2(-a.y, a.x));
    vec2 nb = normalize(vec2(-b.y, b.x));
    float den = na.x * nb.y - nb.x * na.y;
    vec2 direction = abs(den) < 0.0001 ? na : vec2(nb.y - na.y, na.x - nb.x) / den;
    vec2 displacement = direction * vsu_stroke_width * vsu_inv_viewport_scale;
    position.xy += displacement * position.w;
    mat2 inverseLinear = mat2(vsu_inv_mvp.xy, vsu_inv_mvp.zw);
    float correction = dot(inverseLinear * displacement, a_tangent1);
    v_dash = (a_stroke_length - vsu_dash_offset + correction) * vsu_dash_scale;
    gl_Position = position;
    FIX_CLIPSPACE(gl_Position);
}
)";

// VS 11: dashed line along the texcoord's x.
const char* const kVS11 = R"(
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    float vsu_dash_offset;
    float vsu_dash_scale;
};
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texcoord;
out float v_dash;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    v_dash = (a_texcoord.x - vsu_dash_offset) * vsu_dash_scale;
}
)";

// VS 12: debug lines in 3D with their colour as given.
const char* const kVS12 = MVP_ONLY_BLOCK R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
out vec4 v_color;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 1.0);
    FIX_CLIPSPACE(gl_Position);
    v_color = a_color;
}
)";

// VS 13: a second texcoord for the sub-rectangle of indexed compositing.
const char* const kVS13 = R"(
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    vec2 vsu_subrect_scale;
    vec2 vsu_subrect_offset;
};
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texcoord;
out vec2 v_texcoord;
out vec2 v_texcoord1;
void main() {
    gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);
    FIX_CLIPSPACE(gl_Position);
    v_texcoord = a_texcoord;
    v_texcoord1 = vsu_subrect_scale * a_texcoord + vsu_subrect_offset;
}
)";

// VS 14: anti-aliased sprite.
const char* const kVS14 = SPRITE_BLOCK_AND_MOVE R"(
void main() {
    PlaceSprite();
}
)";

// VS 15: anti-aliased sprite with a colour transform per vertex.
const char* const kVS15 = SPRITE_BLOCK_AND_MOVE R"(
out vec4 v_color_scale;
out vec4 v_color_offset;
void main() {
    PlaceSprite();
    int index = clamp(int(a_index), 0, 3);
    v_color_scale = vsu_color_scales[index];
    v_color_offset = vsu_color_offsets[index];
}
)";

// Entry i is kVSi, the order GetVertexShaderText's index follows. In VS 4 and VS 5, tiles step by
// 496 pixels. Take an image 1200 wide in three tiles: tile 0 covers 0 to 504 and tile 1 covers 496
// + 8 to 496 + 504, which is 504 to 1000. The last tile covers 992 + 8 = 1000 to 992 + min(512,
// 208) = 1200, so adjacent spans meet exactly. vsu_tile packs x plus y times 256: 515 is tile (3,
// 2).
const char* const kVertexShaders[kVertexShaderCount] = {kVS0, kVS1, kVS2,  kVS3,  kVS4,  kVS5,  kVS6,  kVS7,
                                                         kVS8, kVS9, kVS10, kVS11, kVS12, kVS13, kVS14, kVS15};

}  // namespace

// VS 0, 1, 2, 3, 6, 7, 8, 11 and 13 place the vertex with exactly gl_Position = vsu_mvp_matrix *
// vec4(a_position, 0.0, 1.0) from a vec2 at location 0 and read the matrix nowhere else, which is
// the form the streamed shaders require. VS 4, 5, 10 and 12 use the matrix in other ways, and VS
// 9, 14 and 15 have no vsu_mvp_matrix.
const char* GetVertexShaderText(int32_t index) {
    // Any index outside 0 to kVertexShaderCount - 1, negative ones included, gives nullptr. A
    // returned text is a string literal that lives for the whole program.
    return index >= 0 && index < kVertexShaderCount ? kVertexShaders[index] : nullptr;
}

}  // namespace talvo::render
