#pragma once
// Full-target draws outside the render passes: copying a texture over the whole of another, and
// converting an NV12 video picture to RGB. The few GL objects they need are made on first use and
// made again once the GL device has been recreated (objects of an older context are gone).
//
// Row order: row 0 of every texture is the top of the picture (see README).

#include <cstdint>

#include "platform/GL.h"

namespace talvo::render {

class GLBlitter {
public:
    static GLBlitter& Get();

    // Draws `source` over the whole of the 2D texture `target`.
    void BlitTexture(GLuint target, GLuint source);
    // Converts an NV12 picture (luma in an R8 texture, chroma in an RG8 texture of half the
    // size) to RGB over the whole of `target`; `fullRange` for 0-255 video, `bt709` for the
    // BT.709 matrix (BT.601 otherwise). When the conversion cannot run, `target` keeps its contents.
    void NV12ToRGBA(GLuint target, GLuint luma, GLuint chroma, bool fullRange, bool bt709);

private:
    GLBlitter() = default;

    struct Objects {
        GLuint vertexArray = 0;
        GLuint vertexBuffer = 0;
        GLuint copyProgram = 0;
        GLuint nv12Program = 0;
        GLuint sampler = 0;
        GLuint framebuffer = 0;  // the target's attachment point
        GLuint nv12Constants = 0;
    };

    // Makes the device current and the objects for its context; false with an error logged.
    [[nodiscard]] bool Prepare(const char* operation);
    [[nodiscard]] bool CreateObjects(Objects* out);
    void DrawFullTarget(GLuint target, GLuint program, const GLuint* textures, int textureCount);

    Objects objects_;
    uint64_t generation_ = 0;  // of the GL device the objects were made under; 0 before the first
};

}  // namespace talvo::render
