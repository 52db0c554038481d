#pragma once
// The instanced form of a vertex shader, with which the GL back end draws a run of draws that
// differ only in their vertex uniform block as one instanced draw: the "Vertex" block becomes an
// array of `count` such blocks, and every member of the block reads instance gl_InstanceID's copy.
// The blocks of the run are consecutive in the uniform buffer, one std140 block size apart, and
// are bound as one range.

#include <cstdint>
#include <string>

namespace talvo::render {

// Empty when the source declares no "Vertex" block or `count` is below 2.
std::string MakeInstancedVertexShader(const std::string& source, int32_t count);

}  // namespace talvo::render
