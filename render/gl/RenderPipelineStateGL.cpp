#include "render/gl/RenderPipelineStateGL.h"

#include <string>

#include "foundation/log/Log.h"
#include "platform/GLLog.h"
#include "render/gl/GLProgram.h"
#include "render/gl/GLCodes.h"
#include "render/gl/ShaderSources.h"

namespace talvo::render {
namespace {

constexpr const char* kOperation = "RenderPipelineStateGL";

GLuint CompileStage(GLenum stage, const char* text, int line) {
    if (text == nullptr) {
        platform::LogGLFailure(kOperation, line, 0, "Failed to compile shader: no such shader");
        return 0;
    }
    std::string message;
    const GLuint shader = CompileShader(stage, text, &message);
    if (shader == 0) {
        platform::LogGLFailure(kOperation, line, platform::TakeGLError(), "Failed to compile shader: " + message);
    }
    return shader;
}

// Every input the program reads must be an attribute of the layout, at the location of its index.
bool InputsMatchLayout(GLuint program, const VertexLayout& layout) {
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[64] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
        const GLint location = glGetAttribLocation(program, name);
        bool found = false;
        for (int32_t a = 0; a < layout.attributeCount; ++a) {
            found = found || (location == a && std::string(layout.attributes[a].name) == name);
        }
        if (!found) {
            platform::LogGLFailure(kOperation, __LINE__, 0,
                                   std::string("Failed to create input layout: ") + name + " is not in the vertex layout");
            return false;
        }
    }
    // An attribute of unknown type takes no room and is never set up.
    for (int32_t a = 0; a < layout.attributeCount; ++a) {
        if (ToGLVertexFormat(layout.attributes[a].type).components == 0) {
            log::Error("CreateInputLayoutDesc: Unimplemented format %d", static_cast<int32_t>(layout.attributes[a].type));
        }
    }
    return true;
}

void BindBlocksAndSamplers(GLuint program, PixelShaderId pixelShader) {
    const GLuint vertexBlock = glGetUniformBlockIndex(program, "Vertex");
    if (vertexBlock != GL_INVALID_INDEX) {
        glUniformBlockBinding(program, vertexBlock, kVertexBlockBinding);
    }
    const GLuint fragmentBlock = glGetUniformBlockIndex(program, "Fragment");
    if (fragmentBlock != GL_INVALID_INDEX) {
        glUniformBlockBinding(program, fragmentBlock, kFragmentBlockBinding);
    }
    glUseProgram(program);
    const SamplerSlots& samplers = GetPixelShaderSamplers(pixelShader);
    for (GLint slot = 0; slot < 3; ++slot) {
        if (samplers.names[slot] != nullptr) {
            glUniform1i(glGetUniformLocation(program, samplers.names[slot]), slot);
        }
    }
    glUseProgram(0);
}

}  // namespace

std::unique_ptr<RenderPipelineStateGL> RenderPipelineStateGL::Create(const PipelineDesc& desc) {
    platform::TakeGLError();
    const GLuint vertexShader = CompileStage(GL_VERTEX_SHADER, GetVertexShaderText(desc.vertexShader), __LINE__);
    const GLuint pixelShader = CompileStage(GL_FRAGMENT_SHADER, GetPixelShaderText(desc.pixelShader), __LINE__);
    GLuint program = 0;
    if (vertexShader != 0 && pixelShader != 0) {
        std::string message;
        program = LinkProgram(vertexShader, pixelShader, &message);
        if (program == 0) {
            platform::LogGLFailure(kOperation, __LINE__, platform::TakeGLError(), "Failed to link program: " + message);
        }
    }
    glDeleteShader(vertexShader);
    glDeleteShader(pixelShader);
    if (program == 0) {
        return nullptr;
    }
    if (!InputsMatchLayout(program, desc.layout)) {
        glDeleteProgram(program);
        return nullptr;
    }
    BindBlocksAndSamplers(program, desc.pixelShader);
    return std::unique_ptr<RenderPipelineStateGL>(new RenderPipelineStateGL(desc, program));
}

RenderPipelineStateGL::~RenderPipelineStateGL() {
    if (generation_.IsCurrent()) {
        glDeleteProgram(program_);
    }
}

}  // namespace talvo::render
