#pragma once
// Which struct of render/backend/UniformBlocks.h each shader's uniform block is, member by GLSL
// name, so that the GL tests can hold the compiled blocks against the C++ layout.

#include <cstddef>
#include <cstdint>
#include <span>

#include "render/backend/ShaderIds.h"

namespace talvo::render::test {

struct UniformMember {
    const char* name;       // as the shader declares it
    size_t offset;          // offsetof in the struct
    int32_t count = 1;      // elements of an array member, else 1
    size_t arrayStride = 0; // bytes between array elements, 0 for a non-array
};

struct UniformBlockLayout {
    size_t size = 0;  // sizeof the struct; 0 for a shader without a block
    std::span<const UniformMember> members;
};

// The "Vertex" block of a vertex shader and the "Fragment" block of a pixel shader.
UniformBlockLayout GetVertexBlockLayout(VertexShaderId id);
UniformBlockLayout GetPixelBlockLayout(PixelShaderId id);

}  // namespace talvo::render::test
