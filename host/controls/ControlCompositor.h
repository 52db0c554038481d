#pragma once
// Blends the controls' pictures over the canvas after the scene. The pictures live in one atlas
// texture (a control's part is uploaded again only when it painted a new picture; the atlas is packed
// again only when a control's size changes or one comes or goes), and one draw call blends every
// visible control as a quad with its alpha, premultiplied: a software rasteriser pays per draw call,
// not per control. Leaves the GL state as it found it. Main thread, with the engine's context
// current; after a device loss everything is made again.

#include <cstdint>
#include <unordered_map>
#include <vector>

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
    struct Slot {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        uint64_t version = 0;
    };
    bool EnsureProgram();
    // Packs every control of `order` into the atlas and uploads all; false without room.
    bool Repack(const std::vector<Control*>& order);
    void UploadSlot(Control& control, Slot& slot);

    uint64_t generation_ = 0;
    GLuint program_ = 0;
    GLuint vao_ = 0;
    GLuint vertexBuffer_ = 0;
    GLuint atlas_ = 0;
    int32_t atlasWidth_ = 0;
    int32_t atlasHeight_ = 0;
    std::unordered_map<uint64_t, Slot> slots_;
    std::vector<float> vertices_;
    uint64_t uploads_ = 0;
};

}  // namespace talvo::host
