#pragma once
// The process-wide OpenGL device: one OpenGL 3.3 core context on a hidden window of its own,
// made current on a window's surface whenever that window draws or presents. It keeps the small
// set of objects for full-target draws (texture copies and NV12 video conversion), finds
// supported multisample counts, and answers whether the context was lost and recreates it.
//
// Row order: row 0 of every texture and framebuffer is the top of the picture (see README).

#include <cstdint>
#include <string>

#include "foundation/platform/GL.h"
#include "foundation/platform/GPUManager.h"

struct SDL_Window;

namespace talvo::platform {

struct SampleDesc {
    int32_t count = 0;
    int32_t quality = 0;  // always 0: OpenGL has no quality levels
};

class GLDevice final : public IGPUManager {
public:
    static GLDevice& Get();

    void Configure(Window* window, const GraphicsSettings& settings) override;
    bool Init() override;
    void Shutdown() override;
    bool IsDeviceLost() override;
    bool RecreateDevice() override;

    bool IsInitialized() const { return context_ != nullptr; }
    // The SDL_GLContext; null before Init.
    void* GetContext() const { return context_; }
    // Counts the contexts made so far: objects made under an older generation are gone.
    uint64_t GetGeneration() const { return generation_; }
    int GetMajorVersion() const { return majorVersion_; }
    int GetMinorVersion() const { return minorVersion_; }
    // A software rasterizer has no vertical blank to wait for.
    bool IsSoftwareRenderer() const { return softwareRenderer_; }

    // Makes the context current on `surface`, or on the device's own hidden window when null.
    bool MakeCurrent(SDL_Window* surface = nullptr);

    // The largest supported sample count for an internal format (GL_RGBA8, ...), starting at
    // `count` and halving. False when none is found or the format cannot be queried.
    bool GetBestMultisampleOptions(GLenum format, int32_t count, SampleDesc* out);

    // Draws `source` over the whole of the 2D texture `target`.
    void BlitTexture(GLuint target, GLuint source);
    // Converts an NV12 picture (luma in an R8 texture, chroma in an RG8 texture of half the
    // size) to RGB over the whole of `target`; `fullRange` for 0-255 video, `bt709` for the
    // BT.709 matrix (BT.601 otherwise). When the conversion cannot run, `target` keeps its contents.
    void NV12ToRGBA(GLuint target, GLuint luma, GLuint chroma, bool fullRange, bool bt709);

    // Test hook: makes IsDeviceLost answer true until the device is recreated (a software
    // rasterizer never loses its context).
    void SimulateDeviceLoss() { simulatedLoss_ = true; }

    // Lets go of the context and windows without logging (platform shutdown, process exit).
    void Release();

private:
    GLDevice() = default;
    ~GLDevice();

    struct BlitObjects {
        GLuint vertexArray = 0;
        GLuint vertexBuffer = 0;
        GLuint copyProgram = 0;
        GLuint nv12Program = 0;
        GLuint sampler = 0;
        GLuint framebuffer = 0;  // the target's attachment point
    };

    bool InitInternal();
    bool CreateBlitObjects(BlitObjects* out);
    void DrawFullTarget(GLuint target, GLuint program, const GLuint* textures, int textureCount);

    SDL_Window* deviceWindow_ = nullptr;
    void* context_ = nullptr;
    uint64_t generation_ = 0;
    int majorVersion_ = 0;
    int minorVersion_ = 0;
    bool softwareRenderer_ = false;
    bool reportsReset_ = false;
    bool lost_ = false;
    bool simulatedLoss_ = false;
    BlitObjects blit_;
    GLuint nv12Constants_ = 0;
};

}  // namespace talvo::platform
