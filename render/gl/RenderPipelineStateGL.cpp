#include "render/gl/RenderPipelineStateGL.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/log/Log.h"
#include "platform/GLLog.h"
#include "render/gl/GLProgram.h"
#include "render/gl/GLCodes.h"
#include "render/gl/GatheredShader.h"
#include "render/gl/InstancedShader.h"
#include "render/gl/ShaderSources.h"

namespace talvo::render {
namespace {

constexpr const char* kOperation = "RenderPipelineStateGL";
// Instances per draw at most: enough that a run costs few draws, few enough to keep the array small.
constexpr GLint kMaxInstancesPerDraw = 512;

// The std140 size of the program's "Vertex" block; 0 without one.
GLint VertexBlockSize(GLuint program) {
    const GLuint index = glGetUniformBlockIndex(program, "Vertex");
    GLint size = 0;
    if (index != GL_INVALID_INDEX) {
        glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    }
    return size;
}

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

// A program derived from a pipeline's shaders (instanced, gathered, streamed); 0 when it does not
// compile or link. Without one the draws take a slower road, so a failure costs speed only and is
// not reported as an error.
GLuint LinkQuietly(const char* vertexText, const char* pixelText) {
    const GLuint vertexShader = CompileShader(GL_VERTEX_SHADER, vertexText);
    const GLuint pixelShader = CompileShader(GL_FRAGMENT_SHADER, pixelText);
    GLuint program = 0;
    if (vertexShader != 0 && pixelShader != 0) {
        program = LinkProgram(vertexShader, pixelShader);
    }
    glDeleteShader(vertexShader);
    glDeleteShader(pixelShader);
    platform::TakeGLError();
    return program;
}

// The texture units of the program in use: an array of `textureUnits` units where it reads that
// many, otherwise the pixel shader's named slots.
void BindTextureUnits(GLuint program, int32_t textureUnits, PixelShaderId pixelShader) {
    if (textureUnits > 1) {
        std::vector<GLint> units(static_cast<size_t>(textureUnits));
        for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<GLint>(i);
        glUniform1iv(glGetUniformLocation(program, "talvo_units"), static_cast<GLsizei>(units.size()), units.data());
        return;
    }
    const SamplerSlots& samplers = GetPixelShaderSamplers(pixelShader);
    for (GLint slot = 0; slot < 3; ++slot) {
        if (samplers.names[slot] != nullptr) {
            glUniform1i(glGetUniformLocation(program, samplers.names[slot]), slot);
        }
    }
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
            log::Error("InputsMatchLayout: Unimplemented format %d", static_cast<int32_t>(layout.attributes[a].type));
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

struct NarrowWidth {
    size_t variant;  // 0 for `minimum` units, 1 for twice that, ...
    int32_t units;
};

// The narrowest power-of-two count of units from `minimum` up that holds `used`, capped at `widest`.
NarrowWidth NarrowestWidth(int32_t minimum, int32_t used, int32_t widest) {
    NarrowWidth width{0, minimum};
    while (width.units < used && width.units < widest) {
        width.units *= 2;
        ++width.variant;
    }
    return width;
}

}  // namespace

std::unique_ptr<RenderPipelineStateGL> RenderPipelineStateGL::Create(const PipelineDesc& desc) {
    // A shader the tables do not hold fails at once; the program itself is built on first use.
    if (GetVertexShaderText(desc.vertexShader) == nullptr || GetPixelShaderText(desc.pixelShader) == nullptr) {
        platform::LogGLFailure(kOperation, __LINE__, 0, "Failed to compile shader: no such shader");
        return nullptr;
    }
    return std::unique_ptr<RenderPipelineStateGL>(new RenderPipelineStateGL(desc));
}

std::unique_ptr<RenderPipelineStateGL> RenderPipelineStateGL::CreateDerived(const PipelineDesc& desc,
                                                                           const char* vertexText,
                                                                           const char* pixelText) {
    auto pipeline = Create(desc);
    if (pipeline != nullptr) {
        pipeline->vertexText_ = vertexText;
        pipeline->pixelText_ = pixelText;
    }
    return pipeline;
}

const char* RenderPipelineStateGL::VertexText() const {
    return vertexText_ != nullptr ? vertexText_ : GetVertexShaderText(GetDesc().vertexShader);
}

const char* RenderPipelineStateGL::PixelText() const {
    return pixelText_ != nullptr ? pixelText_ : GetPixelShaderText(GetDesc().pixelShader);
}

GLuint RenderPipelineStateGL::GetProgram() {
    if (!programTried_) {
        programTried_ = true;
        program_ = BuildProgram(GetDesc());
    }
    return program_;
}

GLuint RenderPipelineStateGL::BuildProgram(const PipelineDesc& desc) {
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
        return 0;
    }
    if (!InputsMatchLayout(program, desc.layout)) {
        glDeleteProgram(program);
        return 0;
    }
    // Built while a pass replays: the pass's current program stays current.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    BindBlocksAndSamplers(program, desc.pixelShader);
    glUseProgram(static_cast<GLuint>(current));
    return program;
}

RenderPipelineStateGL::~RenderPipelineStateGL() {
    if (generation_.IsCurrent()) {
        if (program_ != 0) glDeleteProgram(program_);
        if (instancedProgram_ != 0) glDeleteProgram(instancedProgram_);
        if (gatheredProgram_ != 0) glDeleteProgram(gatheredProgram_);
        if (streamedProgram_ != 0) glDeleteProgram(streamedProgram_);
        for (GLuint program : narrowPrograms_) {
            if (program != kNotBuilt && program != 0) glDeleteProgram(program);
        }
        for (GLuint program : narrowStreamed_) {
            if (program != kNotBuilt && program != 0) glDeleteProgram(program);
        }
    }
}

GLuint RenderPipelineStateGL::GetInstancedProgram() {
    if (!instancedTried_) {
        instancedTried_ = true;
        MakeInstancedProgram();
    }
    return instancedProgram_;
}

void RenderPipelineStateGL::MakeInstancedProgram() {
    if (GetProgram() == 0) return;
    const GLint blockSize = VertexBlockSize(program_);
    GLint maxBlockSize = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &maxBlockSize);
    const char* vertexText = VertexText();
    const char* pixelText = PixelText();
    if (blockSize <= 0 || vertexText == nullptr || pixelText == nullptr) return;
    const GLint count = std::min(maxBlockSize / blockSize, kMaxInstancesPerDraw);
    const std::string source = MakeInstancedVertexShader(vertexText, count);
    if (source.empty()) return;
    // Without an instanced program the draws of a run are simply drawn one by one.
    const GLuint program = LinkQuietly(source.c_str(), pixelText);
    // The array's elements must lie exactly one uploaded block apart.
    if (program == 0 || VertexBlockSize(program) != blockSize * count) {
        log::Debug("RenderPipelineStateGL: %s draws without instancing", GetDesc().name);
        if (program != 0) glDeleteProgram(program);
        return;
    }
    // Made while a pass replays: the pass's current program stays current.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    BindBlocksAndSamplers(program, GetDesc().pixelShader);
    glUseProgram(static_cast<GLuint>(current));
    instancedProgram_ = program;
    instanceStride_ = blockSize;
    maxInstances_ = count;
}

GLuint RenderPipelineStateGL::GetGatheredProgram(GLint blockUnit, int32_t textureUnits, bool indexSamplers) {
    if (!gatheredTried_) {
        gatheredTried_ = true;
        indexSamplers_ = indexSamplers;
        const LinkedGathered linked = MakeGatheredProgram(blockUnit, textureUnits);
        gatheredProgram_ = linked.program;
        gatheredTextureUnits_ = linked.textureUnits;
        gathersVertexBlock_ = linked.hasVertexBlock;
        gathersFragmentBlock_ = linked.hasFragmentBlock;
    }
    return gatheredProgram_;
}

RunProgram RenderPipelineStateGL::GetGatheredProgramFor(GLint blockUnit, int32_t unitsUsed) {
    const RunProgram widest{gatheredProgram_, gatheredTextureUnits_};
    if (gatheredProgram_ == 0 || gatheredTextureUnits_ <= 1) return widest;
    // A run samples through the narrowest selection that holds its textures: software rasterisers
    // run every branch of a unit switch for every fragment, and compile sampling code for every
    // unit of an indexed sampler array, for each state the program is drawn with.
    const auto [variant, units] = NarrowestWidth(1, unitsUsed, gatheredTextureUnits_);
    if (units >= gatheredTextureUnits_) return widest;
    if (variant >= narrowPrograms_.size()) narrowPrograms_.resize(variant + 1, kNotBuilt);
    if (narrowPrograms_[variant] == kNotBuilt) narrowPrograms_[variant] = MakeGatheredProgram(blockUnit, units).program;
    if (narrowPrograms_[variant] == 0) return widest;
    return {narrowPrograms_[variant], units};
}

RenderPipelineStateGL::LinkedGathered RenderPipelineStateGL::MakeGatheredProgram(GLint blockUnit,
                                                                               int32_t textureUnits) const {
    const char* vertexText = VertexText();
    const char* pixelText = PixelText();
    if (vertexText == nullptr || pixelText == nullptr) return {};
    const GatheredSources sources = MakeGatheredShaders(vertexText, pixelText, textureUnits, indexSamplers_);
    if (sources.vertex.empty()) return {};
    // Without a gathered program the run's draws are merged only where they share what they read.
    const GLuint program = LinkQuietly(sources.vertex.c_str(), sources.pixel.c_str());
    if (program == 0) {
        log::Debug("RenderPipelineStateGL: %s draws without gathering", GetDesc().name);
        return {};
    }
    // Made while a pass replays: the pass's current program stays current.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "talvo_blocks"), blockUnit);
    BindTextureUnits(program, sources.textureUnits, GetDesc().pixelShader);
    glUseProgram(static_cast<GLuint>(current));
    return {program, sources.textureUnits, sources.hasVertexBlock, sources.hasFragmentBlock};
}

GLuint RenderPipelineStateGL::GetStreamedProgram(int32_t textureUnits, bool indexSamplers) {
    if (!streamedTried_) {
        streamedTried_ = true;
        streamedIndexSamplers_ = indexSamplers;
        MakeStreamedProgram(textureUnits, indexSamplers);
    }
    return streamedProgram_;
}

RunProgram RenderPipelineStateGL::GetStreamedProgramFor(int32_t unitsUsed) {
    const RunProgram widest{streamedProgram_, streamedTextureUnits_};
    if (streamedProgram_ == 0 || streamedTextureUnits_ <= 2) return widest;
    // As GetGatheredProgramFor; two units at least, so the vertices carry their texture unit.
    const auto [variant, units] = NarrowestWidth(2, unitsUsed, streamedTextureUnits_);
    if (units >= streamedTextureUnits_) return widest;
    if (variant >= narrowStreamed_.size()) narrowStreamed_.resize(variant + 1, kNotBuilt);
    if (narrowStreamed_[variant] == kNotBuilt) narrowStreamed_[variant] = MakeNarrowStreamedProgram(units);
    if (narrowStreamed_[variant] == 0) return widest;
    return {narrowStreamed_[variant], units};
}

GLuint RenderPipelineStateGL::MakeNarrowStreamedProgram(int32_t units) {
    const char* vertexText = VertexText();
    const char* pixelText = PixelText();
    const StreamedSources sources = MakeStreamedShaders(vertexText, pixelText, GetDesc().layout.attributeCount, units,
                                                        streamedIndexSamplers_);
    // The run's stream is laid out for the widest program before its units are known.
    const StreamedLayout& layout = sources.layout;
    if (sources.vertex.empty() || sources.textureUnits != units || layout.matrixOffset != streamedLayout_.matrixOffset ||
        layout.memberOffsets != streamedLayout_.memberOffsets || layout.fragmentUnits != streamedLayout_.fragmentUnits ||
        layout.carriesTextureUnit != streamedLayout_.carriesTextureUnit ||
        layout.firstLocation != streamedLayout_.firstLocation) {
        return 0;
    }
    const GLuint program = LinkQuietly(sources.vertex.c_str(), sources.pixel.c_str());
    if (program == 0) return 0;
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    glUseProgram(program);
    BindTextureUnits(program, sources.textureUnits, GetDesc().pixelShader);
    glUseProgram(static_cast<GLuint>(current));
    return program;
}

void RenderPipelineStateGL::MakeStreamedProgram(int32_t textureUnits, bool indexSamplers) {
    const char* vertexText = VertexText();
    const char* pixelText = PixelText();
    if (vertexText == nullptr || pixelText == nullptr) return;
    const StreamedSources sources =
        MakeStreamedShaders(vertexText, pixelText, GetDesc().layout.attributeCount, textureUnits, indexSamplers);
    if (sources.vertex.empty()) return;
    // Without a streamed program the run's draws are gathered or merged as before.
    const GLuint program = LinkQuietly(sources.vertex.c_str(), sources.pixel.c_str());
    if (program == 0) {
        log::Debug("RenderPipelineStateGL: %s draws without streaming", GetDesc().name);
        return;
    }
    // Made while a pass replays: the pass's current program stays current.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    glUseProgram(program);
    BindTextureUnits(program, sources.textureUnits, GetDesc().pixelShader);
    glUseProgram(static_cast<GLuint>(current));
    streamedProgram_ = program;
    streamedLayout_ = sources.layout;
    streamedTextureUnits_ = sources.textureUnits;
}

}  // namespace talvo::render
