#pragma once
// Counts the OpenGL calls the render path makes, independently of the back end's own bookkeeping:
// the benchmark executable defines every entry point the OpenGL headers declare (written at build
// time by make_gl_counter.py, plus the few in GLCallCounter.cpp that watch their arguments), where
// they take the place of libOpenGL's for the statically linked project code, count, and forward to
// the library's own (dlsym RTLD_NEXT).

#include <cstdint>
#include <map>
#include <string>

namespace talvo::render::bench {

struct GLCallCounts {
    int64_t calls = 0;         // every entry point
    int64_t draws = 0;         // draw calls of any kind
    int64_t stateChanges = 0;  // program, texture, sampler, vertex array and fixed-function state binds
    int64_t uniformBytes = 0;  // bytes written into buffers that are bound as uniform ranges
    // Calls that answer (gets, errors, sync objects, mapping, names, read-backs): with a driver
    // thread each one waits for that thread to drain its queue. Counted in `calls` too.
    int64_t answers = 0;
    // Of `answers`, the calls that copy buffer or picture bytes back, waiting for the GPU as well.
    int64_t readBacks = 0;
    // CPU time of the calling thread inside the driver's draw calls: on a software rasteriser this
    // is where vertices are shaded, clipped and binned, on the thread that draws.
    double drawCpuSeconds = 0;
};

GLCallCounts GetGLCallCounts();
void ResetGLCallCounts();
// The calls that answered since the last reset, by entry point, and the wall time spent in them:
// which waits a frame has and what they cost.
struct GLAnswers {
    int64_t calls = 0;
    double seconds = 0;
};
std::map<std::string, GLAnswers> GetGLAnswersByName();

namespace detail {

enum class CallKind : int32_t { Plain, State, Draw, Answer, ReadBack };

// Counts one call of its kind; a draw also adds the calling thread's CPU time up to the end of the
// scope (the forwarded call), an answering call the wall time.
class CountedCall {
public:
    // `name`: the entry point, a string literal.
    CountedCall(CallKind kind, const char* name);
    ~CountedCall();
    CountedCall(const CountedCall&) = delete;
    CountedCall& operator=(const CountedCall&) = delete;

private:
    const char* name_;
    double drawStart_ = -1.0;
    double answerStart_ = -1.0;
};

}  // namespace detail
}  // namespace talvo::render::bench
