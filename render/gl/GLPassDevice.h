#pragma once
// Carries out replayed passes with OpenGL calls. There is no state-object reset in OpenGL, so each
// pass begins by setting everything a pass relies on; clears open the scissor and write masks
// first, since glClear obeys them and a clear of the back end does not.
//
// Within a pass the device remembers what it bound and skips calls that would change nothing:
// vertex attributes stay set for a buffer and layout (a mesh further into the buffer is drawn with a
// base vertex instead of new attribute pointers), and index buffer, textures, samplers and uniform
// ranges are bound only when they differ.
//
// Consecutive draws that share pipeline, state and buffers are merged into one draw call: draws
// with the same uniform blocks and textures into one multi-draw. Runs of quads (draws of at most
// six indices, triangles) whose pipeline has a streamed form are copied on the CPU into one vertex
// stream, placed and carrying their blocks and texture unit, and drawn with one plain indexed draw
// (StreamedShader.h): that costs a software rasteriser far less than a draw per quad, and a GPU no
// more than the gathered draw. Where the context offers indirect
// multi-draws with base instances, draws with uniform blocks of their own (and, for a one-texture
// pixel shader, textures of their own, spread over the texture units) become one indirect
// multi-draw of the pipeline's gathered program, each draw reading its blocks from the uniform
// pool through its instance record (GatheredShader.h). Elsewhere draws of the same range whose
// vertex blocks lie one after the other (the pixel block shared) become one instanced draw of the
// pipeline's instanced program, each instance reading its own vertex block. OpenGL draws the
// primitives of a draw call in order, so the picture is the same as from the separate draws.
//
// A run that starts gathering or streaming is drawn with that program even when it ends after one
// draw, so a pipeline reaches the driver as one program: software rasterisers compile machine code
// per program and per state it is drawn with, and each such compile delays the first frames.
//
// The bytes a run streams (vertices and indices, instance records and indirect commands) are
// written into a persistently mapped ring (StreamRing.h) and drawn from there at their offsets;
// where the context cannot keep a buffer mapped, or the ring has no room, they are handed to the
// driver to copy (StreamUpload.h).
//
// The solid fill and the gradient pipelines form one family (FillFamily.h): where draws of them
// would not stream, a gathering run takes in draws of any member, each record naming its member,
// and is drawn with the family's program; a change of pipeline within the family then ends no run.
//
// Slot 0's texture is bound when the draws that sample it are issued, so that a gathering run can
// take in draws of other textures; the other slots are bound as they are set, and bound again
// before a draw that reads them once a run spread its textures over their units.

#include <memory>
#include <vector>

#include "platform/GL.h"
#include "render/backend/PassDevice.h"
#include "render/backend/PipelineStateBlock.h"
#include "render/backend/RenderBackend.h"
#include "render/gl/GLGeneration.h"
#include "render/gl/StreamBuilder.h"
#include "render/gl/StreamRing.h"

namespace talvo::render {

class BufferObjectGL;
class FrameTracker;
class FramebufferGL;
class UniformBufferGL;
class RenderPipelineStateGL;

class GLPassDevice final : public PassDevice {
public:
    // Makes the vertex array every pass draws with; needs a current context. `frames` tells which
    // frames the GPU finished, so that the stream ring hands their bytes out again.
    void Init(const FrameTracker* frames);
    // Forgets the objects of a lost context and makes them again in the current one.
    void Reset();
    void Release();

    // The uniform buffer of the pass about to be replayed.
    void SetUniformSource(UniformBufferGL* uniforms) { uniforms_ = uniforms; }
    // Off: every draw is a draw call of its own (on by default).
    void SetMergeDraws(bool merge) { mergeDraws_ = merge; }
    // Off: streamed bytes are handed to the driver to copy even where a buffer can stay mapped
    // (on by default where the context offers it). The ring starts at `initialBytes`.
    void SetStreamRing(bool use, size_t initialBytes = StreamRing::kInitialBytes);
    const StreamRing& GetStreamRing() const { return ring_; }
    // Whether the context can keep buffers mapped while drawing from them (known after Init).
    bool OffersPersistentMapping() const { return ringOffered_; }
    int64_t GetDrawCallCount() const { return drawCalls_; }
    // Whether runs with uniform blocks and textures of their own can be drawn as one call.
    bool CanGatherDraws() const { return gatherSupported_; }

    void BeginPass(IFramebuffer& framebuffer) override;
    void ApplyPipeline(RenderPipelineState* pipeline) override;
    void ApplyBlendState(const PipelineStateBlock& state) override;
    void ApplyDepthStencilState(const PipelineStateBlock& state) override;
    void Clear(const records::ClearBlock& clear) override;
    void SetViewport(const Rect2i& rect) override;
    void SetScissor(const Rect2i& rect) override;
    void BindTexture(int32_t slot, TextureObject& texture, const TextureWrap* wrap) override;
    void BindUniforms(ShaderStage stage, uint32_t reference) override;
    void SetIndexBuffer(BufferObject& buffer, int32_t offset, bool uses32BitIndices) override;
    void SetWireframe(bool wireframe) override;
    void Draw(const DrawCall& draw) override;
    void CopyTarget(const Rect2i& rect, IFramebuffer& destination) override;
    void EndPass(IFramebuffer& framebuffer) override;

private:
    // Units the reset at pass begin clears; the pixel shaders use at most three.
    static constexpr GLuint kResetTextureUnits = 3;
    // Draws with the same uniforms merged into one multi-draw at most.
    static constexpr size_t kMaxRunDraws = 4096;
    // Texture units whose bindings the device tracks, and the most a gathered run spreads over.
    static constexpr GLuint kTrackedUnits = 32;

    struct BoundTexture {
        GLuint texture = 0;
        GLuint sampler = 0;
    };
    struct BoundRange {
        GLuint buffer = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    // A draw waiting in the run: where it reads and which uniform blocks it binds.
    struct RunDraw {
        GLint first = 0;  // first vertex of a draw without indices
        GLsizei count = 0;
        GLint baseVertex = 0;
        uintptr_t indexOffset = 0;  // bytes into the index buffer
        uint32_t vertexUniforms = 0;
        uint32_t pixelUniforms = 0;
        int32_t textureUnit = 0;  // index into the run's textures
        int32_t member = 0;  // FillFamilyMember in a run of the fill family
    };
    enum class RunKind { Single, SameUniforms, Instances, Gathered, Streamed };

    // Binds the attributes for the draw's buffer and layout; false when there is nothing to read.
    // `firstVertex` is the whole vertices the draw's vertex offset lies into the buffer.
    [[nodiscard]] bool SetUpVertices(const DrawCall& draw, int32_t& firstVertex);
    // The target's depth-stencil buffer, made when a draw or clear first needs it.
    void MakeDepthStencil();
    void RestoreWriteMasks();
    // The kind of run the draw would make with the waiting ones; Single when it cannot join them.
    RunKind JoinedKind(const RunDraw& draw, RenderPipelineStateGL& pipeline);
    // The same for a run of a pipeline with a gathered program.
    RunKind GatheredKind(const RunDraw& draw);
    // The pipeline whose run the draw joins or starts: the fill family's for one of its members
    // where that gathers (a run of it is open, or the draw is not a quad that would stream).
    RenderPipelineStateGL& RunPipelineFor(RenderPipelineStateGL& pipeline, const DrawCall& draw, GLenum mode);
    bool IsFamilyRunOpen() const { return !run_.empty() && runPipeline_ == fillFamily_.get() && fillFamily_ != nullptr; }
    // Makes the draw the first of a new run of `pipeline`.
    void StartRun(RenderPipelineStateGL& pipeline, const DrawCall& draw, GLenum mode, const RunDraw& next);
    // Whether a run can start gathering with this draw.
    bool StartsGathering(const RunDraw& draw, RenderPipelineStateGL& pipeline);
    // Whether a run of this pipeline and mode can be streamed.
    bool StartsStreaming(const DrawCall& draw, GLenum mode, RenderPipelineStateGL& pipeline);
    // Copies the draw into the run's stream with texture unit `unit`; false when it cannot be.
    [[nodiscard]] bool AppendToStream(const RunDraw& next, const DrawCall& draw, int32_t unit);
    // The most texture units the run may spread its textures over.
    int32_t RunUnitLimit() const;
    void IssueStreamed();
    // The stream's attributes in the bound array buffer, its vertex 0 at byte `base`.
    void SetUpStreamAttributes(size_t base);
    // The run's unit for slot 0's texture, taken in when new; -1 when the run has no room.
    int32_t RunTextureUnit(bool takeIn);
    void IssueGathered();
    // Binds the run's textures to their units, and the units up to `programUnits` its program
    // reads beyond them to a fixed choice (see the definition).
    void BindRunUnits(int32_t programUnits);
    void BindUnit(GLuint unit, const BoundTexture& texture);
    // Binds slots 1 and 2 to what the pass set there again, where a run spread its textures.
    void BindSlots();
    // Issues the waiting draws.
    void FlushRun();
    // A nonzero size binds that many bytes from the block's start.
    void BindRange(int32_t stage, uint32_t reference, uint32_t size = 0);
    void UseProgram(GLuint program);

    GLGeneration generation_;
    FramebufferGL* target_ = nullptr;  // the framebuffer of the pass being replayed
    GLuint vertexArray_ = 0;
    GLint textureUnits_ = 0;
    UniformBufferGL* uniforms_ = nullptr;
    bool hasDepthStencil_ = false;
    bool mergeDraws_ = true;
    int64_t drawCalls_ = 0;
    PipelineStateBlock blend_;         // the blend part and write mask last applied
    PipelineStateBlock depthStencil_;  // the depth and stencil parts last applied
    // The vertex attributes set up last: for this buffer, layout and offset within a vertex.
    VertexLayout attributesLayout_;
    GLuint attributesBuffer_ = 0;
    int32_t attributesPhase_ = 0;
    GLint enabledAttributes_ = 0;
    GLuint indexBuffer_ = 0;
    bool hasIndexBuffer_ = false;
    int32_t indexOffset_ = 0;
    bool uses32BitIndices_ = false;
    GLuint activeUnit_ = 0;
    GLuint program_ = 0;
    BoundTexture boundTextures_[kTrackedUnits];  // what each unit holds; ~0 when not known
    BoundTexture slot0_;  // what slot 0 samples for the next draw
    BoundTexture slots_[kResetTextureUnits];  // what the pass set in slots 1 and 2 ([0] unused)
    BoundRange boundUniforms_[2];  // vertex, fragment
    uint32_t stageUniforms_[2] = {0, 0};  // the blocks the next draw binds
    // The run of draws not issued yet, all with one pipeline, primitive and index width.
    std::vector<RunDraw> run_;
    RunKind runKind_ = RunKind::Single;
    RenderPipelineStateGL* runPipeline_ = nullptr;
    GLenum runMode_ = GL_TRIANGLES;
    bool runIndexed_ = false;
    bool runGathers_ = false;
    bool runStreams_ = false;
    uint32_t runBlockBuffer_ = 0;  // the pool buffer every block of a gathering run lies in
    std::vector<BoundTexture> runTextures_;  // by unit
    // Gathering: indirect multi-draws with base instances, the pool buffer's texture unit, the
    // units a run spreads its textures over, and the streamed instance records and commands.
    bool gatherSupported_ = false;
    GLint blockUnit_ = 0;
    int32_t gatherUnits_ = 1;
    bool indexSamplers_ = false;  // gathered programs index their sampler array (GatheredShader.h)
    GLuint blockTexture_ = 0;  // the buffer texture bound at blockUnit_, ~0 when not known
    GLuint recordBuffer_ = 0;
    GLuint indirectBuffer_ = 0;
    // The fill family's pipeline (null where runs cannot gather) and whether its program builds.
    std::unique_ptr<RenderPipelineStateGL> fillFamily_;
    bool fillFamilyGathers_ = false;
    std::vector<GLint> records_;  // where the ring has no room
    std::vector<GLuint> commands_;
    // Streaming: the run's vertices built on the CPU and the objects they are drawn from.
    StreamBuilder stream_;
    const BufferObjectGL* indexObject_ = nullptr;
    GLuint streamArray_ = 0;
    GLuint streamVertices_ = 0;
    GLuint streamIndices_ = 0;
    GLint streamEnabled_ = 0;  // attributes enabled in streamArray_
    // Where streamed bytes go first, when the context offers it.
    const FrameTracker* frames_ = nullptr;
    bool ringOffered_ = false;
    bool useRing_ = true;
    size_t ringInitialBytes_ = StreamRing::kInitialBytes;
    StreamRing ring_;
    // Scratch arrays of a multi-draw.
    std::vector<GLsizei> counts_;
    std::vector<GLint> firsts_;
    std::vector<const void*> offsets_;
};

}  // namespace talvo::render
