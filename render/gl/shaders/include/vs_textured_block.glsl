// The Vertex block of the textured shaders and the texture matrix they apply: rows s and t map
// (u, v, 1) to the texture coordinate.
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
    vec3 vsu_texture_matrix_s;
    vec3 vsu_texture_matrix_t;
};
vec2 ApplyTextureMatrix(vec2 texcoord) {
    vec3 t = vec3(texcoord, 1.0);
    return vec2(dot(vsu_texture_matrix_s, t), dot(vsu_texture_matrix_t, t));
}
