// A sprite whose edge vertices are pushed out (or in) by a fixed distance in device coordinates, so
// its anti-aliased rim keeps one width at every zoom.
layout(std140) uniform Vertex {
    mat4 vsu_model_matrix;
    mat4 vsu_vp_matrix;
    mat4 vsu_inv_vp_matrix;
    vec4 vsu_clip_rect;
    vec2 vsu_image_size;
    vec2 vsu_pad0;
    float vsu_viewport_scale;
    float vsu_radius;
    vec4 vsu_color_scales[4];
    vec4 vsu_color_offsets[4];
};
layout(location = 0) in vec2 a_position;
layout(location = 1) in float a_offset;
layout(location = 2) in float a_index;
out vec2 v_texcoord;
void PlaceSprite() {
    vec4 rect = vsu_clip_rect;
    if (a_offset < 0.0) {
        rect += vec4(vsu_radius, vsu_radius, -vsu_radius, -vsu_radius);
    }
    vec2 centre = (vsu_clip_rect.xy + vsu_clip_rect.zw) * 0.5;
    vec2 point = clamp(a_position * vsu_image_size, rect.xy, rect.zw);
    vec2 away = point - centre;
    vec2 direction = dot(away, away) > 0.0 ? normalize(away) : vec2(0.0);
    vec4 world = vsu_model_matrix * vec4(point, 0.0, 1.0);
    vec4 clip = vsu_vp_matrix * world;
    vec4 pushedClip = vsu_vp_matrix * (vsu_model_matrix * vec4(point + direction * a_offset, 0.0, 1.0));
    vec2 ndc = clip.xy / clip.w;
    vec2 move = pushedClip.xy / pushedClip.w - ndc;
    float moveLength = length(move);
    vec2 movedNdc = moveLength > 0.0 ? ndc + move * (vsu_viewport_scale / moveLength) : ndc;
    vec4 moved = vsu_inv_vp_matrix * vec4(movedNdc, clip.z / clip.w, 1.0);
    moved = vec4(moved.xyz / moved.w, 1.0);
    vec4 worldCentre = vsu_model_matrix * vec4(centre, 0.0, 1.0);
    float before = length(world.xyz / world.w - worldCentre.xyz / worldCentre.w);
    float k = before > 0.0 ? length(moved.xyz - worldCentre.xyz / worldCentre.w) / before : 1.0;
    v_texcoord = (point - centre) * k / (vsu_clip_rect.zw - vsu_clip_rect.xy) + 0.5;
    gl_Position = vsu_vp_matrix * moved;
    FIX_CLIPSPACE(gl_Position);
}
