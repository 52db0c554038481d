#pragma once
// Blends the controls' pictures over the canvas after the scene: each visible control's picture is a
// texture (uploaded again only when the control painted a new one) drawn as one quad with the
// control's alpha, premultiplied. Leaves the GL state as it found it. Main thread, with the engine's
// context current; after a device loss the textures are made again.

#include <cstdint>
#include <unordered_map>

#include "host/controls/ControlLayer.h"
#include "platform/GL.h"

namespace talvo::host {

class ControlCompositor {
public:
    ControlCompositor() = default;
    ~ControlCompositor() = default;  // Release first, with the context current
    ControlCompositor(const ControlCompositor&) = delete;
    ControlCompositor& operator=(const ControlCompositor&) = delete;

    // Paints what is invalid, uploads what changed and draws into `framebuffer` (pixel size
    // width x height, row 0 at the top); `scale` is pixels per client unit. The number of controls drawn.
    int32_t Composite(ControlLayer& layer, GLuint framebuffer, int32_t width, int32_t height, float scale);
    // Texture uploads so far (for the tests and the benchmark).
    [[nodiscard]] uint64_t GetUploadCount() const { return uploads_; }
    void Release();

private:
    struct Texture {
        GLuint id = 0;
        int32_t width = 0;
        int32_t height = 0;
        uint64_t version = 0;
    };
    bool EnsureProgram();
    Texture& Upload(Control& control);

    uint64_t generation_ = 0;
    GLuint program_ = 0;
    GLuint vao_ = 0;
    GLint rectLocation_ = -1;
    GLint alphaLocation_ = -1;
    std::unordered_map<uint64_t, Texture> textures_;
    uint64_t uploads_ = 0;
};

}  // namespace talvo::host
