/*
 * Counts the GL calls the renderer makes, for the benchmarks. Entry points defined here under GL's
 * own names forward to the driver's through Real. Each first builds a CountedCall, which bumps the
 * totals by kind and, when destroyed after the forwarded call, adds draw CPU time or per-name wall
 * time. The buffer wrappers also track which buffers are bound as uniform ranges, so uploads into
 * them add to uniformBytes.
 */
#include "render/bench/GLCallCounter.h"

#include <dlfcn.h>

#include <ctime>
#include <map>
#include <unordered_set>

#include "platform/GL.h"
#include "render/bench/ThreadCpuTime.h"

namespace talvo::render::bench {
namespace {

GLCallCounts counts;
GLuint copyWriteBuffer = 0;
std::unordered_set<GLuint> uniformBuffers;
// Keys are literal addresses, so one name can sit under several keys; GetGLAnswersByName merges
// them by their text, hence the +=.
std::map<const char*, GLAnswers> answersByName;  // by the address of the literal: no copy per call

double WallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class Fn>
Fn Real(const char* name) {
    // RTLD_NEXT finds the next definition after this object, the driver's, not the wrapper itself.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

GLCallCounts GetGLCallCounts() { return counts; }
// Clears the counts and timings but not the set of uniform buffers or the copy-write binding.
void ResetGLCallCounts() {
    counts = GLCallCounts{};
    answersByName.clear();
}

std::map<std::string, GLAnswers> GetGLAnswersByName() {
    std::map<std::string, GLAnswers> out;
    for (const auto& [name, answers] : answersByName) {
        out[name].calls += answers.calls;
        out[name].seconds += answers.seconds;
    }
    return out;
}

namespace detail {

CountedCall::CountedCall(CallKind kind, const char* name) : name_(name) {
    ++counts.calls;
    switch (kind) {
        case CallKind::Plain: break;
        case CallKind::State: ++counts.stateChanges; break;
        case CallKind::Draw:
            ++counts.draws;
            drawStart_ = ThreadCpuSeconds();
            break;
        // A read-back also counts as an answer, so answers includes readBacks.
        case CallKind::ReadBack:
            ++counts.readBacks;
            ++counts.answers;
            answerStart_ = WallSeconds();
            break;
        case CallKind::Answer:
            ++counts.answers;
            answerStart_ = WallSeconds();
            break;
    }
}

CountedCall::~CountedCall() {
    if (drawStart_ >= 0.0) counts.drawCpuSeconds += ThreadCpuSeconds() - drawStart_;
    // Wall time includes any waiting inside the call, not only CPU work.
    if (answerStart_ >= 0.0) {
        GLAnswers& answers = answersByName[name_];
        ++answers.calls;
        answers.seconds += WallSeconds() - answerStart_;
    }
}

}  // namespace detail
}  // namespace talvo::render::bench

// The entry points that watch their arguments (for the uniform byte count); make_gl_counter.py is
// told to leave them out.
using talvo::render::bench::Real;
using talvo::render::bench::detail::CallKind;
using talvo::render::bench::detail::CountedCall;

extern "C" void glBindBuffer(GLenum target, GLuint buffer) {
    const CountedCall counted(CallKind::Plain, "glBindBuffer");
    // Remembers the copy-write binding so glBufferSubData can tell whether it is writing a uniform
    // buffer.
    if (target == GL_COPY_WRITE_BUFFER) talvo::render::bench::copyWriteBuffer = buffer;
    static const auto real = Real<decltype(&::glBindBuffer)>("glBindBuffer");
    real(target, buffer);
}

extern "C" void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    const CountedCall counted(CallKind::Plain, "glBufferSubData");
    if (target == GL_COPY_WRITE_BUFFER &&
        talvo::render::bench::uniformBuffers.count(talvo::render::bench::copyWriteBuffer) != 0) {
        talvo::render::bench::counts.uniformBytes += size;
    }
    static const auto real = Real<decltype(&::glBufferSubData)>("glBufferSubData");
    real(target, offset, size, data);
}

extern "C" void glBindBufferRange(GLenum target, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size) {
    const CountedCall counted(CallKind::Plain, "glBindBufferRange");
    // Buffers stay in the set once added; nothing removes them.
    if (target == GL_UNIFORM_BUFFER) talvo::render::bench::uniformBuffers.insert(buffer);
    static const auto real = Real<decltype(&::glBindBufferRange)>("glBindBufferRange");
    real(target, index, buffer, offset, size);
}
