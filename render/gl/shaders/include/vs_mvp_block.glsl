// The Vertex block of the shaders that read only the model-view-projection matrix.
layout(std140) uniform Vertex {
    mat4 vsu_mvp_matrix;
};
