/*
 * Owns one OpenGL context, made on a hidden 1x1 window that belongs to the device, plus the few
 * objects used to draw a program over the whole of a target texture. InitInternal builds a new
 * context and its blit objects before it replaces the current context, so a failed recreation
 * leaves the old context in place. Release and each successful InitInternal advance the generation
 * and forget the per-context NV12 buffer. BlitTexture and NV12ToRGBA make the context current when
 * needed, then share DrawFullTarget, which attaches the target, draws a four-vertex strip and
 * detaches it. IsDeviceLost asks the driver only when the context was made with lose-on-reset
 * notification.
 */
#include "foundation/platform/GLDevice.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <string_view>

#include "foundation/log/Log.h"
#include "foundation/platform/BlitShaders.h"
#include "foundation/platform/DriverPinning.h"
#include "foundation/platform/GLAttributes.h"
#include "foundation/platform/GLLog.h"
#include "foundation/platform/GLProgram.h"
#include "foundation/platform/NV12Tables.h"

namespace talvo::platform {
namespace {

// Upper bound on the renderer string written to the log. Longer names are cut to this many bytes,
// but only after software detection has seen the whole name.
constexpr size_t kMaxDescriptionBytes = 128;

// glGetString returns null when the query fails or no context is current. An empty string is
// returned instead, so callers can log and search the result directly.
std::string GLString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? text : "";
}

// Walks the indexed extension list one name at a time, the way a core profile exposes it. It
// compares whole names, so a name that is only a prefix of a listed extension does not match.
// Needs a current context.
bool HasExtension(std::string_view name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension != nullptr && name == extension) {
            return true;
        }
    }
    return false;
}

// Case-sensitive substring search of the renderer string. A hit on any one marker marks the device
// as a software rasterizer.
bool IsSoftwareRendererName(std::string_view renderer) {
    for (std::string_view marker : {"llvmpipe", "softpipe", "swrast", "SWR", "Software"}) {
        if (renderer.find(marker) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Wraps CompileShader so that each failure is logged under InitInternal with the caller's line and
// the pending GL error. Like CompileShader, it returns 0 on failure.
GLuint Compile(GLenum stage, const char* source, int line, const char* failure) {
    const GLuint shader = CompileShader(stage, source);
    if (shader == 0) {
        LogGLFailure("InitInternal", line, TakeGLError(), failure);
    }
    return shader;
}

// Same pattern for linking. A 0 result tells CreateBlitObjects to stop.
GLuint Link(GLuint vertexShader, GLuint fragmentShader, int line, const char* failure) {
    const GLuint program = LinkProgram(vertexShader, fragmentShader);
    if (program == 0) {
        LogGLFailure("InitInternal", line, TakeGLError(), failure);
    }
    return program;
}

// glUniform1i writes to the program in use, so the program is bound for the call and unbound again
// afterwards. A name the program does not have yields location -1, which OpenGL ignores.
void SetSamplerUnit(GLuint program, const char* name, GLint unit) {
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, name), unit);
    glUseProgram(0);
}

}  // namespace

// Function-local static: it is built on the first call and destroyed at process exit, which is why
// the destructor checks SDL state first.
GLDevice& GLDevice::Get() {
    static GLDevice instance;
    return instance;
}

// The engine's manager interface resolves to this single OpenGL device.
IGPUManager& GetGPUManager() { return GLDevice::Get(); }

GLDevice::~GLDevice() {
    // At process exit SDL may already have taken its windows down with the video subsystem.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        Release();
    }
}

// Nothing is set up ahead of Init; the window and the settings are ignored.
void GLDevice::Configure(Window*, const GraphicsSettings&) {}

// Refuses a second Init while a context exists. Replacing an existing context goes through
// RecreateDevice instead.
bool GLDevice::Init() {
    if (context_ != nullptr) {
        log::Error("GLDevice::Init: Already initialized");
        return false;
    }
    return InitInternal();
}

// Builds a new context beside the existing one and swaps it in only on success. The hidden window
// is kept.
bool GLDevice::RecreateDevice() { return InitInternal(); }

void GLDevice::Shutdown() {
    log::Info("Shutting down OpenGL");
    Release();
}

// Can run more than once, because each step checks or resets its own field. The generation moves
// only when a context actually existed, so objects stamped with the old generation are known to be
// gone.
void GLDevice::Release() {
    if (context_ != nullptr) {
        // Every object of the context goes with it; nothing is shared with another context.
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
        context_ = nullptr;
        ++generation_;
    }
    if (deviceWindow_ != nullptr) {
        SDL_DestroyWindow(deviceWindow_);
        deviceWindow_ = nullptr;
    }
    // The blit objects and the NV12 buffer died with the context. Their names are zeroed so
    // nothing later uses them, and NV12ToRGBA makes its buffer again.
    blit_ = BlitObjects{};
    nv12Constants_ = 0;
    lost_ = false;
    simulatedLoss_ = false;
}

bool GLDevice::InitInternal() {
    // The hidden window needs SDL video. Without it, creation fails here before any SDL window
    // call is made.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        LogGLFailure("InitInternal", __LINE__, 0, "Failed to create device: the platform is not started");
        return false;
    }
    // The hidden window is made only once and survives RecreateDevice.
    if (deviceWindow_ == nullptr) {
        ApplyGLAttributes(true);
        deviceWindow_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (deviceWindow_ == nullptr) {
            LogGLFailure("InitInternal", __LINE__, 0, std::string("Failed to create device: ") + SDL_GetError());
            return false;
        }
    }

    // Creating a context makes it current, so whatever was current before is remembered and put
    // back on every failure path. When the earlier window is unknown, the device window hosts the
    // earlier context.
    SDL_Window* const previousWindow = SDL_GL_GetCurrentWindow();
    const SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    auto restorePrevious = [&] {
        if (previousContext != nullptr) {
            SDL_GL_MakeCurrent(previousWindow != nullptr ? previousWindow : deviceWindow_, previousContext);
        }
    };

    // A context that reports resets where the driver offers one, a plain one otherwise.
    ApplyGLAttributes(true);
    SDL_GLContext context = SDL_GL_CreateContext(deviceWindow_);
    // Retries without the reset-reporting attributes, for drivers that refuse them.
    if (context == nullptr) {
        ApplyGLAttributes(false);
        context = SDL_GL_CreateContext(deviceWindow_);
    }
    if (context == nullptr) {
        LogGLFailure("InitInternal", __LINE__, 0, std::string("Failed to create device: ") + SDL_GetError());
        restorePrevious();
        return false;
    }

    KeepGraphicsDriversLoaded();  // some drivers load with their first context

    // The objects are made in the new context, which SDL made current when it created it. If any
    // of them fails, the new context is dropped and the old one, if there is one, stays untouched.
    BlitObjects objects;
    if (!CreateBlitObjects(&objects)) {
        SDL_GL_DeleteContext(context);
        restorePrevious();
        return false;
    }

    // Only now is the previous context deleted. For RecreateDevice, this discards every object of
    // the lost context.
    if (context_ != nullptr) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    context_ = context;
    // MakeCurrent later compares against context_ and the device window, so the device window is
    // bound here explicitly.
    SDL_GL_MakeCurrent(deviceWindow_, context);
    ++generation_;
    blit_ = objects;
    // The NV12 uniform buffer belongs to a context, so the next conversion makes it again lazily.
    nv12Constants_ = 0;
    lost_ = false;
    simulatedLoss_ = false;

    glGetIntegerv(GL_MAJOR_VERSION, &majorVersion_);
    glGetIntegerv(GL_MINOR_VERSION, &minorVersion_);
    // Querying the reset strategy raises an error on contexts that do not know it. That error is
    // taken and counts as no reset reporting. Only lose-on-reset makes IsDeviceLost poll the
    // driver.
    GLint strategy = 0;
    glGetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &strategy);
    reportsReset_ = TakeGLError() == GL_NO_ERROR && strategy == GL_LOSE_CONTEXT_ON_RESET;
    std::string description = GLString(GL_RENDERER);
    // Detection runs on the full renderer name, before the name is shortened for the log.
    softwareRenderer_ = IsSoftwareRendererName(description);
    if (description.size() > kMaxDescriptionBytes) {
        description.resize(kMaxDescriptionBytes);
    }
    log::Info("Created OpenGL context %s", GLString(GL_VERSION));
    log::Info("Device description: %s", description);
    return true;
}

bool GLDevice::CreateBlitObjects(BlitObjects* out) {
    // Clears any stale error, so that later TakeGLError checks refer only to these objects.
    TakeGLError();
    const GLuint copyShader = Compile(GL_FRAGMENT_SHADER, kCopyFragmentShader, __LINE__, "Failed to compile pixel shader");
    if (copyShader == 0) {
        return false;
    }
    const GLuint nv12Shader = Compile(GL_FRAGMENT_SHADER, kNV12FragmentShader, __LINE__, "Failed to compile pixel shader");
    if (nv12Shader == 0) {
        return false;
    }
    const GLuint vertexShader = Compile(GL_VERTEX_SHADER, kQuadVertexShader, __LINE__, "Failed to compile vertex shader");
    if (vertexShader == 0) {
        return false;
    }
    // The shaders are not kept: the linked programs hold what they need.
    out->copyProgram = Link(vertexShader, copyShader, __LINE__, "Failed to create pixel shader");
    out->nv12Program = out->copyProgram != 0 ? Link(vertexShader, nv12Shader, __LINE__, "Failed to create pixel shader") : 0;
    glDeleteShader(copyShader);
    glDeleteShader(nv12Shader);
    glDeleteShader(vertexShader);
    // nv12Program stays 0 when either link failed, because the second link is skipped after a
    // failed first one. This single test covers both links.
    if (out->nv12Program == 0) {
        return false;
    }
    // The texture units must match DrawFullTarget, which binds texture i to unit i: the copy
    // source uses unit 0, luma unit 0 and chroma unit 1. The NV12Constants block reads binding
    // point 0, where NV12ToRGBA binds its buffer.
    SetSamplerUnit(out->copyProgram, "u_source", 0);
    SetSamplerUnit(out->nv12Program, "u_luma", 0);
    SetSamplerUnit(out->nv12Program, "u_chroma", 1);
    glUniformBlockBinding(out->nv12Program, glGetUniformBlockIndex(out->nv12Program, "NV12Constants"), 0);

    glGenVertexArrays(1, &out->vertexArray);
    glBindVertexArray(out->vertexArray);
    if (const GLenum error = TakeGLError(); error != GL_NO_ERROR || out->vertexArray == 0) {
        LogGLFailure("InitInternal", __LINE__, error, "Failed to create input layout");
        return false;
    }
    // Each vertex is four floats, 16 bytes. Attribute 0 reads the first two floats and attribute 1
    // reads the two at byte offset 8. The pointers are recorded in the vertex array bound above,
    // so that array is unbound only after them.
    glGenBuffers(1, &out->vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, out->vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuadVertices), kQuadVertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (const GLenum error = TakeGLError(); error != GL_NO_ERROR) {
        LogGLFailure("InitInternal", __LINE__, error, "Failed to create vertex buffer");
        return false;
    }
    // One sampler object serves every unit in DrawFullTarget. While bound, it overrides each
    // texture's own filtering and wrap settings.
    glGenSamplers(1, &out->sampler);
    glSamplerParameteri(out->sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);  // no mip filter: sources may have one level
    glSamplerParameteri(out->sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(out->sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(out->sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(out->sampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    if (const GLenum error = TakeGLError(); error != GL_NO_ERROR) {
        LogGLFailure("InitInternal", __LINE__, error, "Failed to create sampler state");
        return false;
    }
    glGenFramebuffers(1, &out->framebuffer);
    if (const GLenum error = TakeGLError(); error != GL_NO_ERROR || out->framebuffer == 0) {
        LogGLFailure("InitInternal", __LINE__, error, "Failed to create framebuffer");
        return false;
    }
    return true;
}

// Skips the SDL call when the context is already current on the wanted window. Returns false when
// there is no context or when SDL fails to switch.
bool GLDevice::MakeCurrent(SDL_Window* surface) {
    if (context_ == nullptr) {
        return false;
    }
    SDL_Window* const target = surface != nullptr ? surface : deviceWindow_;
    if (SDL_GL_GetCurrentContext() == context_ && SDL_GL_GetCurrentWindow() == target) {
        return true;
    }
    return SDL_GL_MakeCurrent(target, static_cast<SDL_GLContext>(context_)) == 0;
}

// Returns false when there is no context. The driver is asked only while no loss is recorded and
// the context can be made current. Once lost_ is set, it stays set until InitInternal or Release
// clears it.
bool GLDevice::IsDeviceLost() {
    if (context_ == nullptr) {
        return false;
    }
    if (!lost_ && reportsReset_ && (SDL_GL_GetCurrentContext() == context_ || MakeCurrent())) {
        // A reset is reported until it completes; the context stays unusable afterwards.
        lost_ = glGetGraphicsResetStatus() != GL_NO_ERROR;
    }
    return lost_ || simulatedLoss_;
}

bool GLDevice::GetBestMultisampleOptions(GLenum format, int32_t count, SampleDesc* out) {
    // A context is needed only for positive counts. Zero or negative counts skip the loop and fail
    // without touching OpenGL.
    if (count > 0 && SDL_GL_GetCurrentContext() != context_ && !MakeCurrent()) {
        log::Error("GLDevice::GetBestMultisampleOptions: device is not initialized");
        return false;
    }
    // Per-format sample-count lists need OpenGL 4.2 or the query extension. Without either, any
    // count up to GL_MAX_SAMPLES is accepted.
    const bool canListCounts =
        majorVersion_ > 4 || (majorVersion_ == 4 && minorVersion_ >= 2) || HasExtension("GL_ARB_internalformat_query");
    TakeGLError();
    // Halving search: a request of 6 tries 6, then 3, then 1, with a warning before each step
    // down. 1 halved is 0, so the loop ends there without a warning and reports failure.
    while (count > 0) {
        bool supported = false;
        if (count == 1) {
            // A single sample is there when the format can be rendered to at all.
            GLuint renderbuffer = 0;
            GLuint framebuffer = 0;
            // Checked by building a 1x1 renderbuffer, attaching it, and asking whether the
            // framebuffer is complete. Both objects are then deleted, and the framebuffer and
            // renderbuffer bindings are left at 0.
            glGenRenderbuffers(1, &renderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, format, 1, 1);
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
            supported = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &framebuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glDeleteRenderbuffers(1, &renderbuffer);
        } else if (canListCounts) {
            // The driver's list is read into at most 32 entries. A count is supported only when it
            // is listed exactly, so 6 fails even when 8 is listed.
            GLint listed = 0;
            glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &listed);
            GLint counts[32] = {};
            if (listed > 0) {
                glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, 32, counts);
            }
            for (GLint i = 0; i < listed && i < 32; ++i) {
                supported = supported || counts[i] == count;
            }
        } else {
            GLint maxSamples = 0;
            glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
            supported = count <= maxSamples;
        }
        // An unusable format shows up here as a GL error, which ends the search at once instead of
        // halving.
        if (const GLenum error = TakeGLError(); error != GL_NO_ERROR) {
            LogGLFailure("GetBestMultisampleOptions", __LINE__, error, "Failed to check msaa quality level");
            return false;
        }
        if (supported) {
            *out = SampleDesc{count, 0};
            return true;
        }
        if (count / 2 > 0) {
            log::Warn("GLDevice::GetBestMultisampleOptions: Requested sample count %d not supported, attempting %d",
                      count, count / 2);
        }
        count /= 2;
    }
    log::Error("Failed to initialize SampleDesc");
    return false;
}

void GLDevice::BlitTexture(GLuint target, GLuint source) {
    // Makes the context current when it is not, so a caller drawing on any window still gets the
    // blit. A missing context is only logged.
    if (context_ == nullptr || (SDL_GL_GetCurrentContext() != context_ && !MakeCurrent())) {
        log::Error("GLDevice::BlitTexture: device is not initialized");
        return;
    }
    DrawFullTarget(target, blit_.copyProgram, &source, 1);
}

void GLDevice::NV12ToRGBA(GLuint target, GLuint luma, GLuint chroma, bool fullRange, bool bt709) {
    if (context_ == nullptr || (SDL_GL_GetCurrentContext() != context_ && !MakeCurrent())) {
        log::Error("GLDevice::NV12ToRGBA: device is not initialized");
        return;
    }
    // Pending errors are cleared, so the creation check below sees only its own.
    TakeGLError();
    // The buffer is created on first use in each context, and Init and Release reset its name to
    // 0. On failure the partial buffer is deleted and the target keeps its contents.
    if (nv12Constants_ == 0) {
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_UNIFORM_BUFFER, buffer);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(NV12Table), nullptr, GL_DYNAMIC_DRAW);
        if (const GLenum error = TakeGLError(); error != GL_NO_ERROR || buffer == 0) {
            glDeleteBuffers(1, &buffer);
            LogGLFailure("NV12ToRGBA", __LINE__, error, "failed to create nv12 to rgba cbuffer");
            return;
        }
        nv12Constants_ = buffer;
    }
    glBindBuffer(GL_UNIFORM_BUFFER, nv12Constants_);
    // Invalidating the whole buffer lets the driver hand out fresh storage instead of waiting
    // for the previous conversion to finish with it.
    void* constants = glMapBufferRange(GL_UNIFORM_BUFFER, 0, sizeof(NV12Table),
                                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (constants == nullptr) {
        LogGLFailure("NV12ToRGBA", __LINE__, TakeGLError(), "failed to map nv12 to rgba cbuffer");
        return;
    }
    // The whole chosen table is copied on every call, because invalidating the buffer discards its
    // earlier contents.
    std::memcpy(constants, SelectNV12Table(fullRange, bt709).data(), sizeof(NV12Table));
    if (glUnmapBuffer(GL_UNIFORM_BUFFER) == GL_FALSE) {
        LogGLFailure("NV12ToRGBA", __LINE__, TakeGLError(), "failed to map nv12 to rgba cbuffer");
        return;
    }
    // Binding point 0 is where CreateBlitObjects pointed the NV12Constants block.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, nv12Constants_);
    // Luma goes to unit 0 and chroma to unit 1, matching the sampler uniforms set at creation.
    const GLuint planes[2] = {luma, chroma};
    DrawFullTarget(target, blit_.nv12Program, planes, 2);
}

// The size of level 0 sets the viewport, so a 4x4 target gets a 4x4 viewport. Texture 0, a non-2D
// name, or a texture without storage gives an error or a zero size, and the draw is skipped.
void GLDevice::DrawFullTarget(GLuint target, GLuint program, const GLuint* textures, int textureCount) {
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, target);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (TakeGLError() != GL_NO_ERROR || width <= 0 || height <= 0) {
        log::Error("GLDevice::DrawFullTarget: target %s is not a 2D texture with storage", target);
        return;
    }
    // Fixed-function state that could mask or discard fragments is turned off, so every texel of
    // the target is written.
    glBindFramebuffer(GL_FRAMEBUFFER, blit_.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(program);
    glBindVertexArray(blit_.vertexArray);
    // Texture i is bound on unit i together with the shared sampler. Unit 0 is made active again
    // afterwards.
    for (int i = 0; i < textureCount; ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glBindSampler(static_cast<GLuint>(i), blit_.sampler);
    }
    glActiveTexture(GL_TEXTURE0);
    // Four vertices in a strip cover the viewport with two triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The rest of the state stays as set, but the target must not stay attached to a framebuffer
    // its owner does not know about.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // The framebuffer binding is left at 0, not at whatever was bound before the call.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace talvo::platform
