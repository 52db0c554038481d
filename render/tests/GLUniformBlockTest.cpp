// Every shader's uniform block, as the GL compiler lays it out, is the C++ struct draw code fills:
// the same members at the same offsets, arrays with the same stride and length, the same size.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "render/gl/testing/GLFixture.h"
#include "render/gl/RenderPipelineStateGL.h"
#include "render/tests/UniformBlockLayouts.h"

namespace talvo::render::test {
namespace {

// Compares one uniform block of a linked program with the UniformBlockLayout the C++ side declares
// for it: total size, then each active member's offset, element count and array stride, found by
// name.
class GLUniformBlockTest : public GLTest {
protected:
    // The block's members as compiled, against the layout; `what` names the shader in messages.
    static void ExpectBlockMatches(GLuint program, const char* blockName, const UniformBlockLayout& layout,
                                   const std::string& what) {
        const GLuint block = glGetUniformBlockIndex(program, blockName);
        // A layout of size 0 means there is no C++ struct, so the shader must not declare the
        // block either; with nothing to compare, the check stops here.
        if (layout.size == 0) {
            EXPECT_EQ(block, GL_INVALID_INDEX) << what << " declares a block the C++ side does not have";
            return;
        }
        // ASSERT only returns from this helper, so the caller still goes on to check the remaining
        // shaders.
        ASSERT_NE(block, GL_INVALID_INDEX) << what << " has no " << blockName << " block";
        GLint size = 0;
        glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        EXPECT_EQ(static_cast<size_t>(size), layout.size) << what;

        // The count is read first because the index query writes exactly that many entries into
        // the vector.
        GLint count = 0;
        glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &count);
        std::vector<GLint> indices(static_cast<size_t>(count));
        glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES, indices.data());
        // With the name lookup below, a member that the C++ struct has but the shader lacks shows
        // up only through this count mismatch.
        EXPECT_EQ(static_cast<size_t>(count), layout.members.size()) << what;
        for (const GLint index : indices) {
            const auto uniform = static_cast<GLuint>(index);
            char name[128] = {};
            GLint elements = 0;
            GLenum type = 0;
            glGetActiveUniform(program, uniform, sizeof(name), nullptr, &elements, &type, name);
            // Arrays are reported by their first element.
            if (char* bracket = std::strchr(name, '[')) *bracket = '\0';
            GLint offset = -1;
            GLint arrayStride = -1;
            glGetActiveUniformsiv(program, 1, &uniform, GL_UNIFORM_OFFSET, &offset);
            glGetActiveUniformsiv(program, 1, &uniform, GL_UNIFORM_ARRAY_STRIDE, &arrayStride);
            // A linear search by name; with duplicate names in the layout, the last one wins.
            const UniformMember* member = nullptr;
            for (const UniformMember& m : layout.members) {
                if (std::strcmp(m.name, name) == 0) member = &m;
            }
            if (member == nullptr) {
                ADD_FAILURE() << what << ": " << name << " is not in the C++ struct";
                continue;
            }
            EXPECT_EQ(static_cast<size_t>(offset), member->offset) << what << ": " << name;
            // GL reports 1 element and an array stride of 0 for members that are not arrays, so
            // the layout must record those values for plain members.
            EXPECT_EQ(elements, member->count) << what << ": " << name;
            EXPECT_EQ(static_cast<size_t>(arrayStride), member->arrayStride) << what << ": " << name;
        }
    }
};

TEST_F(GLUniformBlockTest, EveryBlockIsItsCppStruct) {
    // The first pipeline that uses each shader.
    std::map<VertexShaderId, GLuint> vertexPrograms;
    std::map<PixelShaderId, GLuint> pixelPrograms;
    // Walking downward means the last write for each shader comes from the lowest pipeline index.
    // For example, if pipelines 2 and 5 share VS 1, pipeline 5 is stored first and then replaced
    // by 2.
    for (int32_t i = kPipelineCount - 1; i >= 0; --i) {
        const GLuint program = static_cast<RenderPipelineStateGL*>(pipelines.GetPipeline(static_cast<PipelineIndex>(i)))->GetProgram();
        vertexPrograms[GetPipelineRow(i).vertexShader] = program;
        pixelPrograms[GetPipelineRow(i).pixelShader] = program;
    }
    // Both maps must reach the full shader counts, so every shader id has to appear in some
    // pipeline row, or the test stops here.
    ASSERT_EQ(vertexPrograms.size(), static_cast<size_t>(kVertexShaderCount));
    ASSERT_EQ(pixelPrograms.size(), static_cast<size_t>(kPixelShaderCount));
    for (const auto& [id, program] : vertexPrograms) {
        ExpectBlockMatches(program, "Vertex", GetVertexBlockLayout(id), "VS " + std::to_string(static_cast<int32_t>(id)));
    }
    for (const auto& [id, program] : pixelPrograms) {
        ExpectBlockMatches(program, "Fragment", GetPixelBlockLayout(id), "PS " + std::to_string(static_cast<int32_t>(id)));
    }
}

}  // namespace
}  // namespace talvo::render::test
