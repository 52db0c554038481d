#pragma once
// Counts the OpenGL calls the render path makes, independently of the back end's own bookkeeping:
// GLCallCounter.cpp defines the entry points of the frame path in the benchmark executable, where
// they take the place of libOpenGL's for the statically linked project code, count, and forward
// to the library's own (dlsym RTLD_NEXT).

#include <cstdint>

namespace talvo::render::bench {

struct GLCallCounts {
    int64_t calls = 0;         // every counted entry point
    int64_t draws = 0;         // draw calls of any kind
    int64_t stateChanges = 0;  // program, texture, sampler, vertex array and fixed-function state binds
    int64_t uniformBytes = 0;  // bytes written into buffers that are bound as uniform ranges
    // Calls that answer (sync objects, errors, queries, mapping): with a driver thread each one
    // waits for that thread to drain its queue. Counted in `calls` too.
    int64_t answers = 0;
    // CPU time of the calling thread inside the driver's draw calls: on a software rasteriser this
    // is where vertices are shaded, clipped and binned, on the thread that draws.
    double drawCpuSeconds = 0;
};

GLCallCounts GetGLCallCounts();
void ResetGLCallCounts();

}  // namespace talvo::render::bench
