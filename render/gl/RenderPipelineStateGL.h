#pragma once
// A linked program of one vertex and one pixel shader with the vertex layout it reads. Its uniform
// blocks are bound to binding points 0 ("Vertex") and 1 ("Fragment"), its samplers to their slots.

#include <memory>
#include <vector>

#include "platform/GL.h"
#include "render/backend/RenderBackend.h"
#include "render/gl/GLGeneration.h"
#include "render/gl/StreamedShader.h"

namespace talvo::render {

inline constexpr GLuint kVertexBlockBinding = 0;
inline constexpr GLuint kFragmentBlockBinding = 1;

// A program that draws a run, and the texture units its sampler array spans (1: no array).
struct RunProgram {
    GLuint program = 0;
    int32_t textureUnits = 1;
};

class RenderPipelineStateGL final : public RenderPipelineState {
public:
    // Null, logged, when the tables hold no such shader. The program is compiled and linked on
    // first use, so a start-up pays only for the pipelines it draws with.
    static std::unique_ptr<RenderPipelineStateGL> Create(const PipelineDesc& desc);
    // A pipeline whose derived programs (instanced, gathered, streamed) come from these texts
    // instead of the desc's shaders, which still name its plain program and sampler slots. The
    // texts are constant and outlive it.
    static std::unique_ptr<RenderPipelineStateGL> CreateDerived(const PipelineDesc& desc, const char* vertexText,
                                                                const char* pixelText);
    ~RenderPipelineStateGL() override;

    // Built on the first call; 0, with the compiler's or linker's message logged once, when the
    // program cannot be built or its inputs do not match the layout. Needs the current context.
    GLuint GetProgram();

    // The program that draws a run of instances, each with its own copy of the vertex uniform block
    // (InstancedShader.h); made on first use, 0 when the shaders allow none.
    GLuint GetInstancedProgram();
    // Bytes from one instance's vertex block to the next, and the most instances one draw may have.
    int32_t GetInstanceStride() const { return instanceStride_; }
    int32_t GetMaxInstances() const { return maxInstances_; }

    // The program that draws a run of draws with uniform blocks (and, for a one-texture pixel
    // shader, textures) of their own as one multi-draw (GatheredShader.h); made on first use, 0
    // when the shaders allow none. `blockUnit` is the texture unit of the uniform pool's buffer
    // texture, `textureUnits` the most units a run may spread its textures over. Both are the same
    // on every call of a device generation.
    // `indexSamplers` as in MakeGatheredShaders.
    GLuint GetGatheredProgram(GLint blockUnit, int32_t textureUnits, bool indexSamplers = false);
    // The gathered program that selects among at least `unitsUsed` texture units and as few more
    // as it can (a power of two); GetGatheredProgram must have made the widest first.
    RunProgram GetGatheredProgramFor(GLint blockUnit, int32_t unitsUsed);
    // Units the gathered program selects its texture from; 1 when it keeps one texture.
    int32_t GetGatheredTextureUnits() const { return gatheredTextureUnits_; }
    bool GathersVertexBlock() const { return gathersVertexBlock_; }
    bool GathersFragmentBlock() const { return gathersFragmentBlock_; }

    // The program that draws a run of small draws copied into one vertex stream (StreamedShader.h);
    // made on first use, 0 when the shaders allow none. The arguments are the same on every call
    // of a device generation.
    GLuint GetStreamedProgram(int32_t textureUnits, bool indexSamplers);
    // The streamed program that selects among at least `unitsUsed` texture units and as few more
    // as it can (a power of two, at least two, so that the stream's layout stays the same);
    // GetStreamedProgram must have made the widest first.
    RunProgram GetStreamedProgramFor(int32_t unitsUsed);
    const StreamedLayout& GetStreamedLayout() const { return streamedLayout_; }
    int32_t GetStreamedTextureUnits() const { return streamedTextureUnits_; }

private:
    explicit RenderPipelineStateGL(const PipelineDesc& desc) : RenderPipelineState(desc) {}
    static GLuint BuildProgram(const PipelineDesc& desc);
    const char* VertexText() const;
    const char* PixelText() const;
    void MakeInstancedProgram();
    struct LinkedGathered {
        GLuint program = 0;  // 0: none could be made
        int32_t textureUnits = 1;
        bool hasVertexBlock = false;
        bool hasFragmentBlock = false;
    };
    LinkedGathered MakeGatheredProgram(GLint blockUnit, int32_t textureUnits) const;
    void MakeStreamedProgram(int32_t textureUnits, bool indexSamplers);
    // The streamed program for `units` units; 0 when it cannot be made with the widest one's layout.
    GLuint MakeNarrowStreamedProgram(int32_t units);

    GLGeneration generation_;
    const char* vertexText_ = nullptr;  // null: the desc's shader
    const char* pixelText_ = nullptr;
    bool programTried_ = false;
    GLuint program_ = 0;
    bool instancedTried_ = false;
    GLuint instancedProgram_ = 0;
    int32_t instanceStride_ = 0;
    int32_t maxInstances_ = 0;
    static constexpr GLuint kNotBuilt = ~0u;
    std::vector<GLuint> narrowPrograms_;  // by power of two of units below the widest
    bool gatheredTried_ = false;
    bool indexSamplers_ = false;
    GLuint gatheredProgram_ = 0;
    int32_t gatheredTextureUnits_ = 1;
    bool gathersVertexBlock_ = false;
    bool gathersFragmentBlock_ = false;
    bool streamedTried_ = false;
    bool streamedIndexSamplers_ = false;
    GLuint streamedProgram_ = 0;
    std::vector<GLuint> narrowStreamed_;  // by power of two of units below the widest
    StreamedLayout streamedLayout_;
    int32_t streamedTextureUnits_ = 1;
};

}  // namespace talvo::render
