/*
 * A single blitter that draws a quad over a whole target texture, either to copy a texture or to
 * convert NV12 video to RGB. Each public call first goes through Prepare, which makes the device
 * context current and rebuilds the shared GL objects when the device generation has changed.
 * DrawFullTarget then attaches the target to a private framebuffer, sets fixed state, binds the
 * sources to units 0 and up with one shared sampler, and draws a four-vertex strip. The NV12 path
 * first fills a uniform buffer with the chosen conversion table.
 */
#include "render/gl/GLBlitter.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "foundation/log/Log.h"
#include "platform/GLDevice.h"
#include "platform/GLLog.h"
#include "render/gl/BlitShaders.h"
#include "render/gl/EmbeddedBlitShaders.h"
#include "render/gl/GLProgram.h"
#include "render/gl/NV12Tables.h"

namespace talvo::render {
namespace {

using platform::LogGLFailure;
using platform::TakeGLError;

// Returns 0 on failure, after logging the caller's line with the pending GL error.
GLuint Compile(GLenum stage, const char* source, int line, const char* failure) {
    const GLuint shader = CompileShader(stage, source);
    if (shader == 0) {
        LogGLFailure("GLBlitter::CreateObjects", line, TakeGLError(), failure);
    }
    return shader;
}

GLuint Link(GLuint vertexShader, GLuint fragmentShader, int line, const char* failure) {
    const GLuint program = LinkProgram(vertexShader, fragmentShader);
    if (program == 0) {
        LogGLFailure("GLBlitter::CreateObjects", line, TakeGLError(), failure);
    }
    return program;
}

// Sampler units are set once per program at creation, so draws never set them, and the program is
// unbound afterwards.
void SetSamplerUnit(GLuint program, const char* name, GLint unit) {
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, name), unit);
    glUseProgram(0);
}

}  // namespace

GLBlitter& GLBlitter::Get() {
    static GLBlitter instance;
    return instance;
}

bool GLBlitter::Prepare(const char* operation) {
    platform::GLDevice& device = platform::GLDevice::Get();
    // If another context is current, the device's context is made current; a failure there is
    // logged as an uninitialised device.
    if (!device.IsInitialized() || (SDL_GL_GetCurrentContext() != device.GetContext() && !device.MakeCurrent())) {
        log::Error("GLBlitter::%s: device is not initialized", operation);
        return false;
    }
    // The same generation means the objects made earlier still belong to the live context.
    if (generation_ == device.GetGeneration()) {
        return true;
    }
    // The objects of an older context went with it.
    Objects objects;
    if (!CreateObjects(&objects)) {
        return false;
    }
    // objects_ and generation_ change only after every object was made, so a failure leaves
    // generation_ stale and the next call tries again. Replacing the whole struct also resets
    // nv12Constants to 0, so NV12ToRGBA makes a new one for this context.
    objects_ = objects;
    generation_ = device.GetGeneration();
    return true;
}

bool GLBlitter::CreateObjects(Objects* out) {
    TakeGLError();
    const GLuint copyShader = Compile(GL_FRAGMENT_SHADER, shaders::kBlitPsCopy, __LINE__, "Failed to compile pixel shader");
    const GLuint nv12Shader = Compile(GL_FRAGMENT_SHADER, shaders::kBlitPsNv12, __LINE__, "Failed to compile pixel shader");
    const GLuint vertexShader = Compile(GL_VERTEX_SHADER, shaders::kBlitVsQuad, __LINE__, "Failed to compile vertex shader");
    // Linking runs only when all three shaders compiled, and the NV12 program links only after the
    // copy program did. A nonzero nv12Program therefore means both programs exist.
    if (copyShader != 0 && nv12Shader != 0 && vertexShader != 0) {
        out->copyProgram = Link(vertexShader, copyShader, __LINE__, "Failed to create pixel shader");
        out->nv12Program =
            out->copyProgram != 0 ? Link(vertexShader, nv12Shader, __LINE__, "Failed to create pixel shader") : 0;
    }
    // The shaders are not kept: the linked programs hold what they need.
    glDeleteShader(copyShader);
    glDeleteShader(nv12Shader);
    glDeleteShader(vertexShader);
    // Every compile or link failure ends here with nv12Program at 0.
    if (out->nv12Program == 0) {
        glDeleteProgram(out->copyProgram);
        return false;
    }
    SetSamplerUnit(out->copyProgram, "u_source", 0);
    SetSamplerUnit(out->nv12Program, "u_luma", 0);
    SetSamplerUnit(out->nv12Program, "u_chroma", 1);
    // The NV12Constants block goes to binding point 0, where NV12ToRGBA attaches its uniform
    // buffer.
    glUniformBlockBinding(out->nv12Program, glGetUniformBlockIndex(out->nv12Program, "NV12Constants"), 0);

    glGenVertexArrays(1, &out->vertexArray);
    glBindVertexArray(out->vertexArray);
    if (const GLenum error = TakeGLError(); error != GL_NO_ERROR || out->vertexArray == 0) {
        LogGLFailure("GLBlitter::CreateObjects", __LINE__, error, "Failed to create input layout");
        return false;
    }
    glGenBuffers(1, &out->vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, out->vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuadVertices), kQuadVertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Each vertex is four floats, a 16-byte stride. Attribute 0 reads the first two floats and
    // attribute 1 the next two, at byte offset 8.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (const GLenum error = TakeGLError(); error != GL_NO_ERROR) {
        LogGLFailure("GLBlitter::CreateObjects", __LINE__, error, "Failed to create vertex buffer");
        return false;
    }
    glGenSamplers(1, &out->sampler);
    glSamplerParameteri(out->sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);  // no mip filter: sources may have one level
    glSamplerParameteri(out->sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(out->sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(out->sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(out->sampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    if (const GLenum error = TakeGLError(); error != GL_NO_ERROR) {
        LogGLFailure("GLBlitter::CreateObjects", __LINE__, error, "Failed to create sampler state");
        return false;
    }
    // Only the name is made here; DrawFullTarget attaches each target to it for the length of one
    // draw.
    glGenFramebuffers(1, &out->framebuffer);
    if (const GLenum error = TakeGLError(); error != GL_NO_ERROR || out->framebuffer == 0) {
        LogGLFailure("GLBlitter::CreateObjects", __LINE__, error, "Failed to create framebuffer");
        return false;
    }
    return true;
}

void GLBlitter::BlitTexture(GLuint target, GLuint source) {
    if (!Prepare("BlitTexture")) {
        return;
    }
    DrawFullTarget(target, objects_.copyProgram, &source, 1);
}

void GLBlitter::NV12ToRGBA(GLuint target, GLuint luma, GLuint chroma, bool fullRange, bool bt709) {
    if (!Prepare("NV12ToRGBA")) {
        return;
    }
    TakeGLError();
    // The constant buffer is made on the first conversion for this context and sized for exactly
    // one NV12Table.
    if (objects_.nv12Constants == 0) {
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_UNIFORM_BUFFER, buffer);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(NV12Table), nullptr, GL_DYNAMIC_DRAW);
        if (const GLenum error = TakeGLError(); error != GL_NO_ERROR || buffer == 0) {
            // GL ignores a delete of name 0, so this also covers the case where no name was
            // generated.
            glDeleteBuffers(1, &buffer);
            LogGLFailure("NV12ToRGBA", __LINE__, error, "failed to create nv12 to rgba cbuffer");
            return;
        }
        objects_.nv12Constants = buffer;
    }
    glBindBuffer(GL_UNIFORM_BUFFER, objects_.nv12Constants);
    // Invalidating the whole buffer lets the driver hand out fresh storage instead of waiting
    // for the previous conversion to finish with it.
    void* constants = glMapBufferRange(GL_UNIFORM_BUFFER, 0, sizeof(NV12Table),
                                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (constants == nullptr) {
        LogGLFailure("NV12ToRGBA", __LINE__, TakeGLError(), "failed to map nv12 to rgba cbuffer");
        return;
    }
    // The table for the chosen range and matrix is copied whole into the freshly mapped storage.
    std::memcpy(constants, SelectNV12Table(fullRange, bt709).data(), sizeof(NV12Table));
    if (glUnmapBuffer(GL_UNIFORM_BUFFER) == GL_FALSE) {
        LogGLFailure("NV12ToRGBA", __LINE__, TakeGLError(), "failed to map nv12 to rgba cbuffer");
        return;
    }
    // Binding point 0 matches the block binding set in CreateObjects.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, objects_.nv12Constants);
    const GLuint planes[2] = {luma, chroma};
    DrawFullTarget(target, objects_.nv12Program, planes, 2);
}

void GLBlitter::DrawFullTarget(GLuint target, GLuint program, const GLuint* textures, int textureCount) {
    GLint width = 0;
    GLint height = 0;
    // The viewport is taken from level 0 of the target. A GL error from these queries, or a zero
    // size, stops the draw before the target is touched.
    glBindTexture(GL_TEXTURE_2D, target);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (TakeGLError() != GL_NO_ERROR || width <= 0 || height <= 0) {
        log::Error("GLBlitter::DrawFullTarget: target %s is not a 2D texture with storage", target);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, objects_.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, width, height);
    // All colour channels are written exactly as the shader outputs, and the caller's state is not
    // restored afterwards.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(program);
    glBindVertexArray(objects_.vertexArray);
    // Texture i goes on unit i, matching the sampler uniforms: unit 0 for u_source or u_luma, and
    // unit 1 for u_chroma.
    for (int i = 0; i < textureCount; ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glBindSampler(static_cast<GLuint>(i), objects_.sampler);
    }
    glActiveTexture(GL_TEXTURE0);
    // Four vertices drawn as a triangle strip make the two triangles of the quad.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The rest of the state stays as set, but the target must not stay attached to a framebuffer
    // its owner does not know about.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace talvo::render
