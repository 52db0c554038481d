#pragma once
// Counts the buffer read-backs (glGetBufferSubData) of a test executable: its definition of the entry
// point takes the place of libOpenGL's for the statically linked project code, counts and forwards.
// Each read-back makes the driver finish all work queued before it; a frame should make none.

#include <cstdint>

namespace talvo::render::test {

int64_t GetBufferReadBackCount();

}  // namespace talvo::render::test
