#include "render/bench/GLCallCounter.h"

#include <dlfcn.h>

#include <unordered_set>

#include "platform/GL.h"
#include "render/bench/ThreadCpuTime.h"

namespace talvo::render::bench {
namespace {

GLCallCounts counts;
GLuint copyWriteBuffer = 0;
std::unordered_set<GLuint> uniformBuffers;

// Adds the thread CPU time of its scope to the counts.
class DrawTimer {
public:
    DrawTimer() : start_(talvo::render::ThreadCpuSeconds()) {}
    ~DrawTimer() { counts.drawCpuSeconds += talvo::render::ThreadCpuSeconds() - start_; }
    DrawTimer(const DrawTimer&) = delete;
    DrawTimer& operator=(const DrawTimer&) = delete;

private:
    double start_;
};

template <class Fn>
Fn Real(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

GLCallCounts GetGLCallCounts() { return counts; }
void ResetGLCallCounts() { counts = GLCallCounts{}; }

}  // namespace talvo::render::bench

using talvo::render::bench::Real;
using talvo::render::bench::counts;

// An entry point that is counted and forwarded; `extra` runs before forwarding.
#define TALVO_COUNTED(name, params, args, extra)                      \
    extern "C" void name params {                                     \
        ++counts.calls;                                               \
        extra;                                                        \
        static const auto real = Real<void(*) params>(#name);         \
        real args;                                                    \
    }

// Counts a draw and adds the thread CPU time of the rest of the entry point (the forwarded call).
#define TALVO_DRAW                                   \
    ++counts.draws;                                  \
    const talvo::render::bench::DrawTimer drawTimer
#define TALVO_STATE ++counts.stateChanges

// An entry point that answers: counted as a call and an answer, and forwarded.
#define TALVO_ANSWERING(result, name, params, args)                   \
    extern "C" result name params {                                   \
        ++counts.calls;                                               \
        ++counts.answers;                                             \
        static const auto real = Real<result(*) params>(#name);       \
        return real args;                                             \
    }

TALVO_ANSWERING(GLsync, glFenceSync, (GLenum condition, GLbitfield flags), (condition, flags))
TALVO_ANSWERING(GLenum, glClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout), (sync, flags, timeout))
TALVO_ANSWERING(GLenum, glGetError, (), ())
TALVO_ANSWERING(void, glGetIntegerv, (GLenum name, GLint* data), (name, data))
TALVO_ANSWERING(void*, glMapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access),
                (target, offset, length, access))
TALVO_ANSWERING(GLenum, glCheckFramebufferStatus, (GLenum target), (target))

TALVO_COUNTED(glBindBuffer, (GLenum target, GLuint buffer), (target, buffer),
              if (target == GL_COPY_WRITE_BUFFER) talvo::render::bench::copyWriteBuffer = buffer)
TALVO_COUNTED(glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),
              (target, offset, size, data),
              if (target == GL_COPY_WRITE_BUFFER &&
                  talvo::render::bench::uniformBuffers.count(talvo::render::bench::copyWriteBuffer) != 0)
                  counts.uniformBytes += size)
TALVO_COUNTED(glBindBufferRange, (GLenum target, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size),
              (target, index, buffer, offset, size),
              if (target == GL_UNIFORM_BUFFER) talvo::render::bench::uniformBuffers.insert(buffer))
TALVO_COUNTED(glVertexAttribPointer,
              (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),
              (index, size, type, normalized, stride, pointer), )
TALVO_COUNTED(glEnableVertexAttribArray, (GLuint index), (index), )
TALVO_COUNTED(glDisableVertexAttribArray, (GLuint index), (index), )
TALVO_COUNTED(glVertexAttribDivisor, (GLuint index, GLuint divisor), (index, divisor), )
TALVO_COUNTED(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count), TALVO_DRAW)
TALVO_COUNTED(glDrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instances),
              (mode, first, count, instances), TALVO_DRAW)
TALVO_COUNTED(glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),
              (mode, count, type, indices), TALVO_DRAW)
TALVO_COUNTED(glDrawElementsBaseVertex,
              (GLenum mode, GLsizei count, GLenum type, const void* indices, GLint baseVertex),
              (mode, count, type, indices, baseVertex), TALVO_DRAW)
TALVO_COUNTED(glDrawElementsInstancedBaseVertex,
              (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances, GLint baseVertex),
              (mode, count, type, indices, instances, baseVertex), TALVO_DRAW)
TALVO_COUNTED(glMultiDrawElementsBaseVertex,
              (GLenum mode, const GLsizei* count, GLenum type, const void* const* indices, GLsizei drawCount,
               const GLint* baseVertex),
              (mode, count, type, indices, drawCount, baseVertex), TALVO_DRAW)
TALVO_COUNTED(glActiveTexture, (GLenum texture), (texture), )
TALVO_COUNTED(glBindTexture, (GLenum target, GLuint texture), (target, texture), TALVO_STATE)
TALVO_COUNTED(glBindSampler, (GLuint unit, GLuint sampler), (unit, sampler), TALVO_STATE)
TALVO_COUNTED(glUseProgram, (GLuint program), (program), TALVO_STATE)
TALVO_COUNTED(glBindVertexArray, (GLuint array), (array), TALVO_STATE)
TALVO_COUNTED(glEnable, (GLenum cap), (cap), TALVO_STATE)
TALVO_COUNTED(glDisable, (GLenum cap), (cap), TALVO_STATE)
TALVO_COUNTED(glBlendFunc, (GLenum src, GLenum dst), (src, dst), TALVO_STATE)
TALVO_COUNTED(glBlendEquation, (GLenum mode), (mode), TALVO_STATE)
TALVO_COUNTED(glBlendColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a), TALVO_STATE)
TALVO_COUNTED(glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a), TALVO_STATE)
TALVO_COUNTED(glDepthMask, (GLboolean flag), (flag), TALVO_STATE)
TALVO_COUNTED(glDepthFunc, (GLenum func), (func), TALVO_STATE)
TALVO_COUNTED(glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask), TALVO_STATE)
TALVO_COUNTED(glStencilMask, (GLuint mask), (mask), TALVO_STATE)
TALVO_COUNTED(glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass), TALVO_STATE)
TALVO_COUNTED(glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height), )
TALVO_COUNTED(glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height), )
TALVO_COUNTED(glPolygonMode, (GLenum face, GLenum mode), (face, mode), )
TALVO_COUNTED(glMultiDrawArrays, (GLenum mode, const GLint* first, const GLsizei* count, GLsizei drawCount),
              (mode, first, count, drawCount), TALVO_DRAW)
TALVO_COUNTED(glMultiDrawElementsIndirect,
              (GLenum mode, GLenum type, const void* indirect, GLsizei drawCount, GLsizei stride),
              (mode, type, indirect, drawCount, stride), TALVO_DRAW)
TALVO_COUNTED(glMultiDrawArraysIndirect, (GLenum mode, const void* indirect, GLsizei drawCount, GLsizei stride),
              (mode, indirect, drawCount, stride), TALVO_DRAW)
TALVO_COUNTED(glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
              (target, size, data, usage), )
