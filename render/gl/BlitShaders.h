#pragma once
// The full-target quad of GLBlitter; its programs are shaders/blit/*.glsl, embedded at build time
// (render/gl/EmbeddedBlitShaders.h).

namespace talvo::render {

// Full-target quad as a triangle strip of (x, y, u, v); uv (0, 0) is the source's first row.
inline constexpr float kQuadVertices[16] = {
    -1.0f, -1.0f, 0.0f, 1.0f,
    -1.0f, 1.0f, 0.0f, 0.0f,
    1.0f, -1.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 1.0f, 0.0f,
};

}  // namespace talvo::render
