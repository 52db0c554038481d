/*
 * Keeps a process-wide atomic tally; the entry point looks up the next definition of the symbol
 * once, on its first call, and then counts before each forward.
 */
#include "render/gl/testing/BufferReadBackCounter.h"

#include <dlfcn.h>

#include <atomic>

#include "platform/GL.h"

namespace talvo::render::test {
namespace {

std::atomic<int64_t> readBacks{0};

}  // namespace

int64_t GetBufferReadBackCount() { return readBacks.load(); }

}  // namespace talvo::render::test

extern "C" void glGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data) {
    static const auto real = reinterpret_cast<decltype(&::glGetBufferSubData)>(dlsym(RTLD_NEXT, "glGetBufferSubData"));
    ++talvo::render::test::readBacks;
    real(target, offset, size, data);
}
