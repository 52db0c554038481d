// Loaded into the viewer with LD_PRELOAD by startup_timeline.sh, beside jit_events.c: times the
// OpenGL calls with which the viewer's own thread can end up waiting for the driver. With Mesa's
// driver thread on, a call that answers something (an error, a status, a location), reads pixels
// back, waits on a fence or hands over client memory too large to queue first lets the driver
// thread finish everything queued before it, and whatever the driver does then (compiling shader
// variants, allocating and clearing buffers, rasterising) is time the viewer's thread stands still.
// Each such call on the viewer's thread that takes 1 ms or more is one line on standard error,
// "GLWAIT <epoch seconds> <seconds> <function>"; at exit every function called there at all gets
// "GLWAITS <function> <calls> <seconds in all>".
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <GL/gl.h>
#include <GL/glext.h>

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

#define kMaxFunctions 32
static const char* names[kMaxFunctions];
static long calls[kMaxFunctions];
static double seconds[kMaxFunctions];

static int OnViewerThread(void) { return syscall(SYS_gettid) == getpid(); }

static void Note(int slot, const char* name, double start) {
    if (!OnViewerThread()) return;
    const double took = Now() - start;
    names[slot] = name;
    ++calls[slot];
    seconds[slot] += took;
    if (took >= 0.001) fprintf(stderr, "GLWAIT %.6f %.6f %s\n", start, took, name);
}

__attribute__((destructor)) static void Summary(void) {
    for (int slot = 0; slot < kMaxFunctions; ++slot) {
        if (calls[slot] > 0) fprintf(stderr, "GLWAITS %s %ld %.6f\n", names[slot], calls[slot], seconds[slot]);
    }
}

// One wrapper: the function's return type, name, slot, parameter list and argument list.
#define NEXT(name) static __typeof__(&name) next = NULL; if (next == NULL) next = (__typeof__(&name))dlsym(RTLD_NEXT, #name)
#define WRAP(type, name, slot, params, args)                \
    type name params {                                      \
        NEXT(name);                                         \
        const double start = Now();                         \
        type result = next args;                            \
        Note(slot, #name, start);                           \
        return result;                                      \
    }
#define WRAP_VOID(name, slot, params, args) \
    void name params {                      \
        NEXT(name);                         \
        const double start = Now();         \
        next args;                          \
        Note(slot, #name, start);           \
    }

WRAP(GLenum, glGetError, 0, (void), ())
WRAP(GLenum, glCheckFramebufferStatus, 1, (GLenum target), (target))
WRAP_VOID(glGetIntegerv, 2, (GLenum name, GLint* data), (name, data))
WRAP_VOID(glGetShaderiv, 3, (GLuint shader, GLenum name, GLint* value), (shader, name, value))
WRAP_VOID(glGetProgramiv, 4, (GLuint program, GLenum name, GLint* value), (program, name, value))
WRAP(GLint, glGetAttribLocation, 5, (GLuint program, const GLchar* name), (program, name))
WRAP(GLint, glGetUniformLocation, 6, (GLuint program, const GLchar* name), (program, name))
WRAP(GLuint, glGetUniformBlockIndex, 7, (GLuint program, const GLchar* name), (program, name))
WRAP_VOID(glReadPixels, 8,
          (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),
          (x, y, width, height, format, type, pixels))
WRAP(GLenum, glClientWaitSync, 9, (GLsync sync, GLbitfield flags, GLuint64 timeout), (sync, flags, timeout))
WRAP(void*, glMapBufferRange, 10, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access),
     (target, offset, length, access))
WRAP_VOID(glTexImage2D, 11,
          (GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height, GLint border, GLenum format,
           GLenum type, const void* pixels),
          (target, level, internal, width, height, border, format, type, pixels))
WRAP_VOID(glTexSubImage2D, 12,
          (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
           const void* pixels),
          (target, level, x, y, width, height, format, type, pixels))
WRAP_VOID(glBufferData, 13, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
          (target, size, data, usage))
WRAP_VOID(glBufferSubData, 14, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),
          (target, offset, size, data))
WRAP_VOID(glFinish, 15, (void), ())
