#include "include/vs_prelude.glsl"
// A stroke that keeps its width in pixels at every zoom; vertices move along the miter of
// their two tangents, and the dash coordinate follows the widened edge.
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
