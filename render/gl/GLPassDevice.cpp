/*
 * Records a render pass onto OpenGL, keeping caches of the program, texture units, samplers,
 * uniform ranges, index buffer and vertex attributes so that unchanged bindings are not issued
 * again. Draws are not issued at once. They queue in a run that FlushRun issues as a single draw,
 * a multi-draw, an instanced draw, an indirect multi-draw reading gathered uniform records, or one
 * streamed triangle list. Every state change that queued draws must not see calls FlushRun first.
 * Init creates the pass's objects in the current context and Reset rebuilds them after a context
 * loss. BeginPass puts GL state and every cache into a known state, and EndPass flushes and
 * unbinds.
 */
#include "render/gl/GLPassDevice.h"

#include <algorithm>
#include <cstring>

#include "render/backend/UniformBlockRef.h"
#include "render/gl/BufferObjectGL.h"
#include "render/gl/FillFamily.h"
#include "render/gl/FramebufferGL.h"
#include "render/gl/GatheredShader.h"
#include "render/gl/GLCodes.h"
#include "platform/GLDevice.h"
#include "platform/GLLog.h"
#include "render/gl/RenderPipelineStateGL.h"
#include "render/gl/StreamUpload.h"
#include "render/gl/TextureObjectGL.h"
#include "render/gl/UniformBufferGL.h"

namespace talvo::render {
namespace {

// Reads one bit of a write mask as a GL boolean, with bit 0 for red through bit 3 for alpha; for
// example, a mask of 0b0101 enables only red and blue.
GLboolean Bit(uint8_t mask, int bit) { return (mask >> bit) & 1 ? GL_TRUE : GL_FALSE; }

// Marks a cached binding whose real state is not known, so comparing it with any real name fails
// and the bind is issued.
constexpr GLuint kUnknown = ~0u;

// OpenGL takes byte offsets into the bound buffer through pointer parameters; this turns a byte
// count into such a pointer.
const void* AtOffset(size_t offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); }

// Layouts count as the same when their attribute counts and each attribute's type agree;
// SetUpVertices relies on this to skip pointing the attributes again.
bool SameLayout(const VertexLayout& a, const VertexLayout& b) {
    if (a.attributeCount != b.attributeCount) return false;
    for (int32_t i = 0; i < a.attributeCount; ++i) {
        if (a.attributes[i].type != b.attributes[i].type) return false;
    }
    return true;
}

// Indirect multi-draws whose commands carry a base instance: OpenGL 4.3, or its two extensions.
bool OffersIndirectBaseInstance() {
    using platform::GLDevice;
    return GLDevice::Get().OffersVersion(4, 3) ||
           (GLDevice::HasExtension("GL_ARB_multi_draw_indirect") && GLDevice::HasExtension("GL_ARB_base_instance"));
}

}  // namespace

// Creates the pass's objects in the current context and records that context's generation, so
// Release deletes them only while it lives. Unit counts are read before gathering is decided, and
// the record attribute is set up on vertexArray_ because that is the array bound for plain draws.
void GLPassDevice::Init(const FrameTracker* frames) {
    generation_ = GLGeneration();
    fillFamilyGathers_ = false;
    frames_ = frames;
    // The ring is used only when both the caller asks for it (useRing_) and the context offers it;
    // otherwise it is initialised switched off.
    ringOffered_ = StreamRing::IsOfferedByContext();
    ring_.Init(frames_, useRing_ && ringOffered_, ringInitialBytes_);
    glGenVertexArrays(1, &vertexArray_);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &textureUnits_);
    GLint fragmentUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &fragmentUnits);
    // A gathered or streamed run spreads its textures over at most this many units, never over
    // more than the fragment stage can sample or than the tracked caches cover.
    gatherUnits_ = std::min(fragmentUnits, static_cast<GLint>(kTrackedUnits));
    // The last combined unit is kept for the buffer texture that holds gathered uniform blocks;
    // with 48 combined units, for example, the blocks go on unit 47.
    blockUnit_ = textureUnits_ - 1;
    // Gathering also requires the block unit to lie past every tracked unit, so binding the blocks
    // never displaces a run's textures.
    gatherSupported_ = OffersIndirectBaseInstance() && blockUnit_ >= static_cast<GLint>(kTrackedUnits);
    // Mesa's software rasterisers shade each primitive on its own, so a flat input indexes a
    // sampler array uniformly; a switch over the units would sample every unit per fragment there.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Sampler indexing is chosen only on a context of major version 4 or above whose renderer
    // string contains one of the two names; a null renderer string leaves it off.
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    indexSamplers_ = major >= 4 && renderer != nullptr &&
                     (std::strstr(renderer, "llvmpipe") != nullptr || std::strstr(renderer, "softpipe") != nullptr);
    // The run stream: its own vertex array, so the pass's attribute and index bindings stay put.
    glGenVertexArrays(1, &streamArray_);
    glGenBuffers(1, &streamVertices_);
    glGenBuffers(1, &streamIndices_);
    // The element-array binding belongs to the bound vertex array, so binding streamIndices_ here
    // ties it to streamArray_; unbinding the array afterwards leaves the pass's own array
    // untouched.
    glBindVertexArray(streamArray_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices_);
    glBindVertexArray(0);
    // No stream attributes are enabled yet; SetUpStreamAttributes compares against this count to
    // disable locations left over.
    streamEnabled_ = 0;
    // Errors raised by the creation calls are taken and dropped here, so the check after the
    // record setup sees only errors from that setup.
    platform::TakeGLError();
    if (!gatherSupported_) {
        return;
    }
    // The instance record of a gathered draw: its blocks' unit offsets and texture unit, read at
    // the command's base instance. The attribute is enabled only while a gathered run draws.
    glGenBuffers(1, &recordBuffer_);
    glGenBuffers(1, &indirectBuffer_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, recordBuffer_);
    // Four ints per instance, with a divisor of 1, so each instance reads one record and a
    // command's base instance picks which; IssueGathered points the attribute again at the span it
    // writes.
    glVertexAttribIPointer(kGatheredDrawLocation, 4, GL_INT, 4 * sizeof(GLint), nullptr);
    glVertexAttribDivisor(kGatheredDrawLocation, 1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    // If the context rejects the integer attribute or the divisor, gathering is turned off for
    // this context rather than failing later on every draw.
    if (platform::TakeGLError() != GL_NO_ERROR) {
        gatherSupported_ = false;
        return;
    }
    // Its program is built on the first draw of a member.
    fillFamily_ = CreateFillFamilyPipeline();
    // Family gathering starts on only if the pipeline was created; RunPipelineFor can later turn
    // it off when the gathered program fails to build, until Init runs again.
    fillFamilyGathers_ = fillFamily_ != nullptr;
}

// For a lost context: the old names are zeroed rather than deleted, since they belonged to the
// context that is gone, and Init then creates everything anew.
void GLPassDevice::Reset() {
    // The lost context's programs go with it: the pipeline leaves them alone and is made again.
    fillFamily_.reset();
    vertexArray_ = 0;
    recordBuffer_ = 0;
    indirectBuffer_ = 0;
    streamArray_ = 0;
    streamVertices_ = 0;
    streamIndices_ = 0;
    Init(frames_);  // which also makes the ring forget the lost context's buffer
}

// Both values are kept so that a later Reset applies the same choice to a new context; the ring is
// initialised again at once with them.
void GLPassDevice::SetStreamRing(bool use, size_t initialBytes) {
    useRing_ = use;
    ringInitialBytes_ = initialBytes;
    ring_.Init(frames_, useRing_ && ringOffered_, initialBytes);
}

// Names are deleted only while the context that made them is current; otherwise they are just
// forgotten. They are zeroed in either case, so the guarded deletes issue nothing on a second
// call.
void GLPassDevice::Release() {
    if (generation_.IsCurrent()) {
        glDeleteVertexArrays(1, &vertexArray_);
        if (recordBuffer_ != 0) glDeleteBuffers(1, &recordBuffer_);
        if (indirectBuffer_ != 0) glDeleteBuffers(1, &indirectBuffer_);
        if (streamArray_ != 0) glDeleteVertexArrays(1, &streamArray_);
        if (streamVertices_ != 0) glDeleteBuffers(1, &streamVertices_);
        if (streamIndices_ != 0) glDeleteBuffers(1, &streamIndices_);
    }
    ring_.Release();
    fillFamily_.reset();
    fillFamilyGathers_ = false;
    vertexArray_ = 0;
    recordBuffer_ = 0;
    indirectBuffer_ = 0;
    streamArray_ = 0;
    streamVertices_ = 0;
    streamIndices_ = 0;
}

// Sets viewport, scissor, fill mode, culling and multisampling for the target, then resets every
// cache to match the real state, so later comparisons against the caches hold. Units below
// kResetTextureUnits are actually cleared; tracked units past them are marked unknown because this
// pass has not set them.
void GLPassDevice::BeginPass(IFramebuffer& framebuffer) {
    auto& target = static_cast<FramebufferGL&>(framebuffer);
    target_ = &target;
    const Size2i size = target.GetSize();
    glBindFramebuffer(GL_FRAMEBUFFER, target.GetDrawFramebuffer());
    hasDepthStencil_ = target.HasDepthStencil();
    glViewport(0, 0, size.width, size.height);
    glDepthRange(0.0, 1.0);
    glScissor(0, 0, size.width, size.height);
    glEnable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_MULTISAMPLE);
    glUseProgram(0);
    // Matches the glUseProgram(0) above, so UseProgram binds the first real program.
    program_ = 0;
    for (GLuint unit = 0; unit < kResetTextureUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindSampler(unit, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    activeUnit_ = 0;
    for (GLuint unit = 0; unit < kTrackedUnits; ++unit) {
        boundTextures_[unit] = unit < kResetTextureUnits ? BoundTexture{} : BoundTexture{kUnknown, kUnknown};
    }
    slot0_ = BoundTexture{};
    for (BoundTexture& slot : slots_) slot = BoundTexture{};
    // The block buffer texture on blockUnit_ is unknown at the start, so the first gathered run
    // binds it.
    blockTexture_ = kUnknown;
    for (BoundRange& bound : boundUniforms_) bound = BoundRange{};
    // A stage reference of 0 means no uniform block; BindRange skips it and gathering refuses it
    // where the stage needs one.
    stageUniforms_[0] = stageUniforms_[1] = 0;
    run_.clear();
    // The pass's own array with no index buffer, and no attribute buffer recorded, so the first
    // draw always points its attributes.
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    indexBuffer_ = 0;
    indexObject_ = nullptr;
    hasIndexBuffer_ = false;
    attributesBuffer_ = 0;
}

// glUseProgram is skipped when the cached program already matches.
void GLPassDevice::UseProgram(GLuint program) {
    if (program != program_) {
        glUseProgram(program);
        program_ = program;
    }
}

// Binds nothing itself; FlushRun binds the program. A pipeline change ends the open run unless a
// run of the fill family is open and the new pipeline is a member, as for two members that differ
// only in pipeline.
void GLPassDevice::ApplyPipeline(RenderPipelineState* pipeline) {
    // The program is bound when the draws that use it are issued; a run of the fill family goes on
    // through a change to another member.
    if (pipeline != nullptr && IsFamilyRunOpen() && GetFillFamilyMember(pipeline->GetDesc()) != FillFamilyMember::None) {
        return;
    }
    FlushRun();
}

void GLPassDevice::ApplyBlendState(const PipelineStateBlock& state) {
    // The queued draws must be issued under the blend state they were recorded with.
    FlushRun();
    // Kept so RestoreWriteMasks can put this color mask back after a clear.
    blend_ = state;
    if (state.blendEnable != 0) {
        glEnable(GL_BLEND);
        glBlendFunc(ToGLBlendFactor(state.srcBlend), ToGLBlendFactor(state.dstBlend));
        glBlendEquation(ToGLBlendEquation(state.blendOp));
        // The constant color is set only when a factor reads ConstantColor; otherwise it is reset
        // to white.
        if (state.srcBlend == BlendFactorCode::ConstantColor || state.dstBlend == BlendFactorCode::ConstantColor) {
            glBlendColor(state.blendColor[0], state.blendColor[1], state.blendColor[2], state.blendColor[3]);
        } else {
            glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
    } else {
        glDisable(GL_BLEND);
    }
    // The color mask applies whether blending is on or off.
    glColorMask(Bit(state.writeMask, 0), Bit(state.writeMask, 1), Bit(state.writeMask, 2), Bit(state.writeMask, 3));
}

void GLPassDevice::ApplyDepthStencilState(const PipelineStateBlock& state) {
    FlushRun();
    depthStencil_ = state;
    // The target decides whether this depth-stencil state requires it to make its depth-stencil
    // attachment now.
    if (target_ != nullptr && target_->NeedsDepthStencil(state)) MakeDepthStencil();
    if (state.depthEnable != 0) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(ToGLDepthFunc(state.depthCompare));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(state.depthWrite != 0 ? GL_TRUE : GL_FALSE);
    if (state.stencilEnable != 0) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(ToGLStencilFunc(state.stencilCompare), state.stencilRef, state.stencilReadMask);
        glStencilMask(state.stencilWriteMask);
        glStencilOp(ToGLStencilOp(state.stencilFailOp), ToGLStencilOp(state.stencilDepthFailOp),
                    ToGLStencilOp(state.stencilPassOp));
    } else {
        glDisable(GL_STENCIL_TEST);
        // With the stencil test off the stencil write mask is opened to all bits, the same value
        // RestoreWriteMasks uses in that case.
        glStencilMask(0xFF);
    }
}

void GLPassDevice::MakeDepthStencil() {
    // RestoreWriteMasks then sets the scissor test and all write masks again from the kept states,
    // whatever the target left while making the attachment.
    hasDepthStencil_ = target_->MakeDepthStencil();
    RestoreWriteMasks();
}

// blend_ and depthStencil_ are the source of truth here; Clear and the attachment path change GL's
// masks and rely on this to put them back.
void GLPassDevice::RestoreWriteMasks() {
    glEnable(GL_SCISSOR_TEST);
    const uint8_t mask = blend_.writeMask;
    glColorMask(Bit(mask, 0), Bit(mask, 1), Bit(mask, 2), Bit(mask, 3));
    glDepthMask(depthStencil_.depthWrite != 0 ? GL_TRUE : GL_FALSE);
    glStencilMask(depthStencil_.stencilEnable != 0 ? depthStencil_.stencilWriteMask : 0xFF);
}

// Depth and stencil are cleared only when the target has an attachment. When it has none yet, the
// clear is noted on the target, which may then need one, made at once against the state in force.
// The scissor test and masks are opened so the clear covers the whole target, then restored.
void GLPassDevice::Clear(const records::ClearBlock& clear) {
    FlushRun();
    GLbitfield buffers = 0;
    if (HasFlag(clear.flags, ClearFlag::Color)) {
        glClearColor(clear.color[0], clear.color[1], clear.color[2], clear.color[3]);
        buffers |= GL_COLOR_BUFFER_BIT;
    }
    const bool depth = HasFlag(clear.flags, ClearFlag::Depth);
    const bool stencil = HasFlag(clear.flags, ClearFlag::Stencil);
    if (!hasDepthStencil_ && target_ != nullptr && (depth || stencil)) {
        target_->NoteDepthStencilClear(depth, stencil ? std::optional<uint8_t>(clear.stencil) : std::nullopt);
        // The stencil state in force may tell pixels apart against the new value.
        if (target_->NeedsDepthStencil(depthStencil_)) MakeDepthStencil();
    }
    if (hasDepthStencil_ && depth) {
        // Depth is always cleared to 1.0, the far end of the range BeginPass sets.
        glClearDepth(1.0);
        buffers |= GL_DEPTH_BUFFER_BIT;
    }
    if (hasDepthStencil_ && stencil) {
        glClearStencil(clear.stencil);
        buffers |= GL_STENCIL_BUFFER_BIT;
    }
    // With nothing to clear, for example a depth clear on a target still without an attachment,
    // the masks and scissor are left alone.
    if (buffers == 0) {
        return;
    }
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClear(buffers);
    RestoreWriteMasks();
}

void GLPassDevice::SetViewport(const Rect2i& rect) {
    FlushRun();
    // Negative sizes are clamped to 0, since OpenGL rejects a negative viewport width or height
    // with an error.
    glViewport(rect.x, rect.y, rect.width > 0 ? rect.width : 0, rect.height > 0 ? rect.height : 0);
}

void GLPassDevice::SetScissor(const Rect2i& rect) {
    FlushRun();
    glScissor(rect.x, rect.y, rect.width > 0 ? rect.width : 0, rect.height > 0 ? rect.height : 0);
}

// Slot 0 is not bound at once: it is kept in slot0_ and bound when the run flushes, so a gathering
// or streaming run can place the slot-0 textures of several draws on different units. Other slots
// bind immediately, flushing only when the binding really changes. A texture with no name and a
// slot outside the combined units are ignored.
void GLPassDevice::BindTexture(int32_t slot, TextureObject& texture, const TextureWrap* wrap) {
    auto& gl = static_cast<TextureObjectGL&>(texture);
    if (gl.GetTexture() == 0 || slot < 0 || slot >= textureUnits_) {
        return;
    }
    const BoundTexture next{gl.GetTexture(), wrap != nullptr ? gl.GetSampler(*wrap) : gl.GetSampler()};
    if (slot == 0) {
        if (next.texture == slot0_.texture && next.sampler == slot0_.sampler) {
            return;
        }
        // A run that spreads its textures over units takes the next draw's in; any other ends here.
        if (run_.empty() || RunUnitLimit() <= 1) {
            FlushRun();
        }
        slot0_ = next;
        return;
    }
    const auto unit = static_cast<GLuint>(slot);
    if (unit < kTrackedUnits && boundTextures_[unit].texture == next.texture &&
        boundTextures_[unit].sampler == next.sampler) {
        return;
    }
    FlushRun();
    // Slots below kResetTextureUnits are kept so BindSlots can restore them after a run has used
    // those units for its own textures.
    if (unit < kResetTextureUnits) slots_[unit] = next;
    BindUnit(unit, next);
}

// Texture and sampler are each bound only when they differ from the cache; the active unit is
// switched only for the texture bind, because glBindSampler names the unit directly.
void GLPassDevice::BindUnit(GLuint unit, const BoundTexture& next) {
    // Units past those tracked are always bound.
    BoundTexture unknown{kUnknown, kUnknown};
    BoundTexture& bound = unit < kTrackedUnits ? boundTextures_[unit] : unknown;
    if (bound.texture != next.texture) {
        if (activeUnit_ != unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            activeUnit_ = unit;
        }
        glBindTexture(GL_TEXTURE_2D, next.texture);
    }
    if (bound.sampler != next.sampler) {
        glBindSampler(unit, next.sampler);
    }
    bound = next;
}

// Only records the reference for the stage; Draw copies it into each queued draw, and it is bound
// at flush or written into a gathered record.
void GLPassDevice::BindUniforms(ShaderStage stage, uint32_t reference) {
    // Bound with the draws that use it; a block outside the pool names nothing.
    if (uniforms_ != nullptr && uniforms_->GetBuffer(UniformBlockBuffer(reference)) != 0) {
        stageUniforms_[stage == ShaderStage::Vertex ? 0 : 1] = reference;
    }
}

// A size of 0 means the block's own size; instanced runs pass a span covering all their blocks.
// For example, an instance stride of 64 with 5 draws binds 320 bytes from the first block's
// offset.
void GLPassDevice::BindRange(int32_t stage, uint32_t reference, uint32_t size) {
    const GLuint buffer = reference != 0 ? uniforms_->GetBuffer(UniformBlockBuffer(reference)) : 0;
    if (buffer == 0) {
        return;
    }
    // Uniform binding 0 or 1 is chosen by stage below, and the cache per stage skips a range
    // already bound.
    const BoundRange next{buffer, UniformBlockOffsetBytes(reference), size != 0 ? size : UniformBlockSizeBytes(reference)};
    BoundRange& bound = boundUniforms_[stage];
    if (bound.buffer == next.buffer && bound.offset == next.offset && bound.size == next.size) {
        return;
    }
    bound = next;
    glBindBufferRange(GL_UNIFORM_BUFFER, stage == 0 ? kVertexBlockBinding : kFragmentBlockBinding, buffer, next.offset,
                      next.size);
}

void GLPassDevice::SetIndexBuffer(BufferObject& buffer, int32_t offset, bool uses32BitIndices) {
    // Switching the index buffer or its width flushes, since queued indexed draws read both when
    // issued; changing only the offset does not, because each draw already holds its own byte
    // offset.
    const GLuint name = static_cast<BufferObjectGL&>(buffer).GetBuffer();
    indexObject_ = &static_cast<BufferObjectGL&>(buffer);
    if (name != indexBuffer_ || uses32BitIndices != uses32BitIndices_) {
        FlushRun();
    }
    if (name != indexBuffer_) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
        indexBuffer_ = name;
    }
    hasIndexBuffer_ = name != 0;
    indexOffset_ = offset;
    uses32BitIndices_ = uses32BitIndices;
}

void GLPassDevice::SetWireframe(bool wireframe) {
    FlushRun();
    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
}

// Returns false when there is no vertex buffer or the offset is negative, which makes Draw drop
// the call. The attribute pointers are reused when buffer, phase and layout all match the last
// setup.
bool GLPassDevice::SetUpVertices(const DrawCall& draw, int32_t& firstVertex) {
    const GLuint buffer = draw.vertexBuffer != nullptr ? static_cast<BufferObjectGL*>(draw.vertexBuffer)->GetBuffer() : 0;
    if (buffer == 0 || draw.vertexOffset < 0) {
        return false;
    }
    // Attributes point at the buffer's start (or at the offset's place within a vertex, for a mesh
    // that does not start on a whole vertex); the whole vertices before the mesh become a base vertex.
    const VertexLayout& layout = draw.pipeline->GetDesc().layout;
    const GLsizei stride = draw.pipeline->GetVertexStride();
    // For example, a stride of 20 and a vertexOffset of 70 give firstVertex 3 and phase 10:
    // attributes start 10 bytes in and the draw adds 3 to its first or base vertex.
    firstVertex = stride > 0 ? draw.vertexOffset / stride : 0;
    const int32_t phase = draw.vertexOffset - firstVertex * stride;
    if (buffer == attributesBuffer_ && phase == attributesPhase_ && SameLayout(layout, attributesLayout_)) {
        return true;
    }
    // Flushes before pointing attributes again, because the queued draws read the current pointers
    // when they are issued.
    FlushRun();
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (GLint i = 0; i < layout.attributeCount; ++i) {
        const GLVertexFormat format = ToGLVertexFormat(layout.attributes[i].type);
        if (format.components == 0) {
            glDisableVertexAttribArray(static_cast<GLuint>(i));
            continue;
        }
        const uintptr_t offset = static_cast<uintptr_t>(phase) + layout.GetAttributeOffset(i);
        glVertexAttribPointer(static_cast<GLuint>(i), format.components, format.type, format.normalized, stride,
                              reinterpret_cast<const void*>(offset));
        glEnableVertexAttribArray(static_cast<GLuint>(i));
    }
    // Attributes enabled by an earlier, longer layout are disabled, so only this layout's
    // locations stay enabled.
    for (GLint i = layout.attributeCount; i < enabledAttributes_; ++i) {
        glDisableVertexAttribArray(static_cast<GLuint>(i));
    }
    // Unbinding GL_ARRAY_BUFFER leaves the pointers in place, since each attribute captured the
    // buffer when it was set.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    enabledAttributes_ = layout.attributeCount;
    attributesLayout_ = layout;
    attributesBuffer_ = buffer;
    attributesPhase_ = phase;
    return true;
}

// Turns a draw call into a RunDraw and adds it to the open run when the run can take it; otherwise
// it flushes and starts a new run. The chosen kind says how the run will be issued, and with
// mergeDraws_ off each draw is issued at once.
void GLPassDevice::Draw(const DrawCall& draw) {
    // Without a program OpenGL has nothing to draw with, and without vertices nothing to read.
    const GLenum mode = ToGLPrimitive(draw.primitive);
    int32_t firstVertex = 0;
    if (draw.pipeline == nullptr || draw.count <= 0 || mode == GL_NONE || !SetUpVertices(draw, firstVertex)) {
        return;
    }
    if (draw.indexed && !hasIndexBuffer_) {
        return;
    }
    auto& ownPipeline = static_cast<RenderPipelineStateGL&>(*draw.pipeline);
    if (ownPipeline.GetProgram() == 0) {
        return;  // the program does not build (logged when it was first asked for)
    }
    // May substitute the fill family's pipeline, so that members with different pipelines of their
    // own share one run.
    RenderPipelineStateGL* pipeline = &RunPipelineFor(ownPipeline, draw, mode);
    RunDraw next;
    if (pipeline == fillFamily_.get()) next.member = static_cast<int32_t>(GetFillFamilyMember(ownPipeline.GetDesc()));
    next.count = draw.count;
    next.vertexUniforms = stageUniforms_[0];
    next.pixelUniforms = stageUniforms_[1];
    if (draw.indexed) {
        // Index offsets are kept in bytes; for example, 16-bit indices with offset 64 and first 10
        // give 84.
        const uintptr_t indexSize = uses32BitIndices_ ? 4 : 2;
        next.indexOffset = static_cast<uintptr_t>(indexOffset_) + static_cast<uintptr_t>(draw.first) * indexSize;
        // Indexed draws carry the whole-vertex shift in baseVertex, and unindexed draws carry it
        // in first.
        next.baseVertex = firstVertex + draw.baseVertex;
    } else {
        next.first = firstVertex + draw.first;
    }
    RunKind kind = RunKind::Single;
    if (!run_.empty()) {
        // A run continues only with the same pipeline, primitive and indexing. A streaming run
        // takes the draw by appending it to the stream, which can refuse; a gathering run checks
        // the block buffer, and a plain run checks the uniforms.
        const bool sameRun = pipeline == runPipeline_ && mode == runMode_ && draw.indexed == runIndexed_;
        if (sameRun && mergeDraws_ && runStreams_) {
            const int32_t unit = RunTextureUnit(false);
            if (run_.size() < kMaxRunDraws && unit >= 0 && AppendToStream(next, draw, unit)) {
                kind = RunKind::Streamed;
            }
        } else if (sameRun && mergeDraws_) {
            kind = runGathers_ ? GatheredKind(next) : JoinedKind(next, *pipeline);
        }
        // Single means the draw cannot join, so the open run is issued and this draw starts a new
        // one.
        if (kind == RunKind::Single) {
            FlushRun();
        }
    }
    if (run_.empty()) {
        StartRun(*pipeline, draw, mode, next);
        // The family's program draws only gathered: a draw it cannot gather starts a run of its own pipeline.
        if (pipeline == fillFamily_.get() && !runGathers_) {
            pipeline = &ownPipeline;
            // The member index only means something to the family's program.
            next.member = 0;
            StartRun(*pipeline, draw, mode, next);
        }
    }
    // Taken after StartRun, so the first draw of a new run gets unit 0; in a continuing run, a
    // slot-0 texture not yet in the run is added on the next unit.
    next.textureUnit = RunTextureUnit(true);
    // The first draw of a new run is Single; a later draw may make it SameUniforms, Instances,
    // Gathered or Streamed.
    runKind_ = kind;
    run_.push_back(next);
    if (!mergeDraws_) {
        FlushRun();
    }
}

// Streaming is tried first, and the first draw's own append decides whether the run streams; a run
// that neither streams nor gathers is a plain run.
void GLPassDevice::StartRun(RenderPipelineStateGL& pipeline, const DrawCall& draw, GLenum mode, const RunDraw& next) {
    runPipeline_ = &pipeline;
    runMode_ = mode;
    runIndexed_ = draw.indexed;
    runTextures_.assign(1, slot0_);
    // A run that cannot take this draw into its stream gathers, or merges what it shares.
    runStreams_ = mergeDraws_ && &pipeline != fillFamily_.get() && StartsStreaming(draw, mode, pipeline) &&
                  AppendToStream(next, draw, 0);
    runGathers_ = !runStreams_ && mergeDraws_ && StartsGathering(next, pipeline);
}

// Returns the fill family's pipeline when member draws can be gathered under it, and the draw's
// own pipeline otherwise.
RenderPipelineStateGL& GLPassDevice::RunPipelineFor(RenderPipelineStateGL& pipeline, const DrawCall& draw, GLenum mode) {
    if (!mergeDraws_ || !fillFamilyGathers_ || fillFamily_ == nullptr || uniforms_ == nullptr ||
        GetFillFamilyMember(pipeline.GetDesc()) == FillFamilyMember::None) {
        return pipeline;
    }
    // A quad that would stream stays with its own pipeline unless a family run is open to take it:
    // streaming costs a software rasteriser less than gathering.
    const bool streams = mode == GL_TRIANGLES && draw.count <= StreamBuilder::kMaxDrawCount;
    if (streams && !IsFamilyRunOpen()) {
        return pipeline;
    }
    // A failed build turns family gathering off until Init runs again, so the build is not retried
    // on every draw.
    if (fillFamily_->GetGatheredProgram(blockUnit_, gatherUnits_, indexSamplers_) == 0) {
        fillFamilyGathers_ = false;
        return pipeline;
    }
    return *fillFamily_;
}

// Checks that a run's first draw can go through the gathered program, and records the block buffer
// every later draw must share, since a run binds a single buffer texture.
bool GLPassDevice::StartsGathering(const RunDraw& draw, RenderPipelineStateGL& pipeline) {
    if (!gatherSupported_ || uniforms_ == nullptr || pipeline.GetGatheredProgram(blockUnit_, gatherUnits_, indexSamplers_) == 0) {
        return false;
    }
    const bool vertex = pipeline.GathersVertexBlock();
    const bool pixel = pipeline.GathersFragmentBlock();
    // A stage that reads its block from the gathered buffer needs a block in every draw.
    if ((vertex && draw.vertexUniforms == 0) || (pixel && draw.pixelUniforms == 0)) {
        return false;
    }
    // Indirect commands name whole indices.
    if (runIndexed_ && draw.indexOffset % (uses32BitIndices_ ? 4 : 2) != 0) {
        return false;
    }
    // The vertex block's buffer is taken when the vertex stage gathers, and the fragment block's
    // otherwise.
    runBlockBuffer_ = UniformBlockBuffer(vertex ? draw.vertexUniforms : draw.pixelUniforms);
    return true;
}

// How many distinct slot-0 textures the open run may spread over units: the streamed or gathered
// program's limit, or 1 for a plain run.
int32_t GLPassDevice::RunUnitLimit() const {
    if (runStreams_) return runPipeline_->GetStreamedTextureUnits();
    return runGathers_ ? runPipeline_->GetGatheredTextureUnits() : 1;
}

// Applies only to triangle lists within StreamBuilder's count limit whose first attribute is
// Float2 and whose layout stride equals the pipeline's, with a streamed program that builds.
bool GLPassDevice::StartsStreaming(const DrawCall& draw, GLenum mode, RenderPipelineStateGL& pipeline) {
    const VertexLayout& layout = pipeline.GetDesc().layout;
    if (uniforms_ == nullptr || mode != GL_TRIANGLES || draw.count > StreamBuilder::kMaxDrawCount ||
        layout.attributeCount < 1 || layout.attributes[0].type != VertexAttributeType::Float2 ||
        layout.GetStride() != pipeline.GetVertexStride() ||
        pipeline.GetStreamedProgram(gatherUnits_, indexSamplers_) == 0) {
        return false;
    }
    // Starts a new stream for this layout; the caller appends the first draw.
    stream_.Begin(layout, pipeline.GetStreamedLayout());
    return true;
}

// Describes the draw's vertex source, its indices when indexed, and both uniform blocks for the
// stream builder, along with the texture unit; the builder's answer decides whether the draw
// joins.
bool GLPassDevice::AppendToStream(const RunDraw& next, const DrawCall& draw, int32_t unit) {
    StreamSource source;
    source.vertices = static_cast<const BufferObjectGL*>(draw.vertexBuffer);
    const int64_t stride = draw.pipeline->GetVertexStride();
    // The draw's vertex 0: the record's offset, then its base vertex or first vertex.
    source.vertexBase = draw.vertexOffset + stride * (draw.indexed ? draw.baseVertex : draw.first);
    if (draw.indexed) {
        source.indices = indexObject_;
        source.indexOffset = static_cast<int64_t>(next.indexOffset);
        source.uses32BitIndices = uses32BitIndices_;
    }
    source.count = draw.count;
    auto block = [&](uint32_t reference) {
        return StreamBlock{reference != 0 ? uniforms_->GetBlockBytes(reference) : nullptr,
                           static_cast<int32_t>(UniformBlockSizeBytes(reference))};
    };
    return stream_.Append(source, block(next.vertexUniforms), block(next.pixelUniforms), unit);
}

// Finds the unit already holding slot0_'s texture and sampler in this run; failing that, a
// gathering or streaming run below its limit offers the next unit, and adds the texture when
// takeIn is set. -1 means the run cannot take it. For example, with textures A and B, slot0_ C and
// a limit of 4, it returns 2.
int32_t GLPassDevice::RunTextureUnit(bool takeIn) {
    for (size_t unit = 0; unit < runTextures_.size(); ++unit) {
        if (runTextures_[unit].texture == slot0_.texture && runTextures_[unit].sampler == slot0_.sampler) {
            return static_cast<int32_t>(unit);
        }
    }
    if (!(runGathers_ || runStreams_) || static_cast<int32_t>(runTextures_.size()) >= RunUnitLimit()) {
        return -1;
    }
    if (takeIn) runTextures_.push_back(slot0_);
    // Without takeIn the current size is the unit that would be given, so both cases return the
    // same number.
    return static_cast<int32_t>(runTextures_.size()) - (takeIn ? 1 : 0);
}

// A gathered run takes draws only below kMaxRunDraws, with a unit free for their texture, with
// gathered stages reading the run's block buffer and, when indexed, with offsets on whole indices.
GLPassDevice::RunKind GLPassDevice::GatheredKind(const RunDraw& draw) {
    if (run_.size() >= kMaxRunDraws || RunTextureUnit(false) < 0) {
        return RunKind::Single;
    }
    const bool vertex = runPipeline_->GathersVertexBlock();
    const bool pixel = runPipeline_->GathersFragmentBlock();
    if ((vertex && (draw.vertexUniforms == 0 || UniformBlockBuffer(draw.vertexUniforms) != runBlockBuffer_)) ||
        (pixel && (draw.pixelUniforms == 0 || UniformBlockBuffer(draw.pixelUniforms) != runBlockBuffer_)) ||
        (runIndexed_ && draw.indexOffset % (uses32BitIndices_ ? 4 : 2) != 0)) {
        return RunKind::Single;
    }
    // Draws that share every block and the texture need no gathering: a plain multi-draw.
    const RunDraw& first = run_.front();
    const bool shared = draw.vertexUniforms == first.vertexUniforms && draw.pixelUniforms == first.pixelUniforms &&
                        RunTextureUnit(false) == 0;
    // Once a run is Gathered it stays so; while every draw shares the blocks and unit 0 it is
    // SameUniforms, yet FlushRun still issues it gathered because runGathers_ is set.
    return runKind_ != RunKind::Gathered && shared ? RunKind::SameUniforms : RunKind::Gathered;
}

// For plain runs: SameUniforms when draws share both blocks, up to kMaxRunDraws, or Instances when
// draws repeat one range with vertex blocks laid back to back. A run never mixes the two.
GLPassDevice::RunKind GLPassDevice::JoinedKind(const RunDraw& draw, RenderPipelineStateGL& pipeline) {
    const RunDraw& first = run_.front();
    if (draw.pixelUniforms != first.pixelUniforms) {
        return RunKind::Single;
    }
    if (runKind_ != RunKind::Instances && draw.vertexUniforms == first.vertexUniforms) {
        return run_.size() < kMaxRunDraws ? RunKind::SameUniforms : RunKind::Single;
    }
    if (runKind_ == RunKind::SameUniforms) {
        return RunKind::Single;
    }
    // Instances: the same range, and this vertex block right after the previous one.
    const bool sameRange = draw.first == first.first && draw.count == first.count &&
                           draw.baseVertex == first.baseVertex && draw.indexOffset == first.indexOffset;
    const uint32_t previous = run_.back().vertexUniforms;
    // For example, 64-byte blocks at offsets 0 and 64 in one buffer join; a third block at 256
    // does not, since 128 is expected.
    if (!sameRange || draw.vertexUniforms == 0 || previous == 0 ||
        UniformBlockBuffer(draw.vertexUniforms) != UniformBlockBuffer(previous) ||
        UniformBlockSizeBytes(draw.vertexUniforms) != UniformBlockSizeBytes(previous) ||
        UniformBlockOffsetBytes(draw.vertexUniforms) != UniformBlockOffsetBytes(previous) + UniformBlockSizeBytes(previous)) {
        return RunKind::Single;
    }
    // The instanced program steps through the blocks with a fixed stride, so the block size must
    // equal that stride, and the run stays below the program's instance maximum.
    if (pipeline.GetInstancedProgram() == 0 ||
        UniformBlockSizeBytes(previous) != static_cast<uint32_t>(pipeline.GetInstanceStride()) ||
        run_.size() >= static_cast<size_t>(pipeline.GetMaxInstances())) {
        return RunKind::Single;
    }
    return RunKind::Instances;
}

// Issues the queued run and empties it; each state change the queued draws must not see calls it
// first.
void GLPassDevice::FlushRun() {
    if (run_.empty()) {
        return;
    }
    // drawCalls_ counts issued runs, not recorded draws.
    ++drawCalls_;
    // A run that started gathering or streaming is issued so whatever its length or whether its
    // draws share their blocks: each pipeline then reaches the driver as one program, not as two,
    // and a software rasteriser compiles code for every program and state it meets.
    if (runStreams_ || runGathers_) {
        runStreams_ ? IssueStreamed() : IssueGathered();
        run_.clear();
        return;
    }
    // A plain run uses one texture on unit 0; the other slots are restored in case an earlier
    // gathered or streamed run put textures on their units.
    BindUnit(0, runTextures_.front());
    BindSlots();
    const RunDraw& first = run_.front();
    const auto count = static_cast<GLsizei>(run_.size());
    const GLenum indexType = uses32BitIndices_ ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const auto* firstIndex = reinterpret_cast<const void*>(first.indexOffset);
    if (runKind_ == RunKind::Instances) {
        BindRange(0, first.vertexUniforms, static_cast<uint32_t>(runPipeline_->GetInstanceStride()) * count);
        BindRange(1, first.pixelUniforms);
        UseProgram(runPipeline_->GetInstancedProgram());
        if (runIndexed_) {
            glDrawElementsInstancedBaseVertex(runMode_, first.count, indexType, firstIndex, count, first.baseVertex);
        } else {
            glDrawArraysInstanced(runMode_, first.first, first.count, count);
        }
        run_.clear();
        return;
    }
    BindRange(0, first.vertexUniforms);
    BindRange(1, first.pixelUniforms);
    UseProgram(runPipeline_->GetProgram());
    // A single draw uses the single-draw calls; more use a multi-draw with per-draw counts,
    // offsets, and firsts or base vertices.
    if (count == 1 && runIndexed_) {
        glDrawElementsBaseVertex(runMode_, first.count, indexType, firstIndex, first.baseVertex);
    } else if (count == 1) {
        glDrawArrays(runMode_, first.first, first.count);
    } else {
        counts_.clear();
        firsts_.clear();
        offsets_.clear();
        for (const RunDraw& draw : run_) {
            counts_.push_back(draw.count);
            // firsts_ holds base vertices for indexed runs and first vertices otherwise, so one
            // array serves both multi-draw calls.
            firsts_.push_back(runIndexed_ ? draw.baseVertex : draw.first);
            offsets_.push_back(reinterpret_cast<const void*>(draw.indexOffset));
        }
        if (runIndexed_) {
            glMultiDrawElementsBaseVertex(runMode_, counts_.data(), indexType, offsets_.data(), count, firsts_.data());
        } else {
            glMultiDrawArrays(runMode_, firsts_.data(), counts_.data(), count);
        }
    }
    run_.clear();
}

// Binds each run texture to its unit in order. A one-unit program gets the ordinary slots
// restored; a program indexing its sampler array gets the units it leaves free filled with the
// first texture.
void GLPassDevice::BindRunUnits(int32_t programUnits) {
    for (size_t unit = 0; unit < runTextures_.size(); ++unit) {
        BindUnit(static_cast<GLuint>(unit), runTextures_[unit]);
    }
    if (programUnits <= 1) {
        BindSlots();
        return;
    }
    if (!indexSamplers_) return;
    // A program that indexes its sampler array is compiled by software rasterisers for what every
    // unit of the array holds. The units the run leaves free would hold whatever earlier runs and
    // frames left there, and each new mix would cost a compile; they repeat the run's first texture.
    const auto units = static_cast<size_t>(std::min(programUnits, static_cast<int32_t>(kTrackedUnits)));
    for (size_t unit = runTextures_.size(); unit < units; ++unit) {
        BindUnit(static_cast<GLuint>(unit), runTextures_.front());
    }
}

// Unit 0 is left to the run.
void GLPassDevice::BindSlots() {
    for (GLuint unit = 1; unit < kResetTextureUnits; ++unit) BindUnit(unit, slots_[unit]);
}

// Binds the run's textures and the block buffer texture on blockUnit_ and uses the gathered
// program. One record and one indirect command per draw go into the ring, or, when it has no room,
// into local vectors uploaded to the pass's own buffers.
void GLPassDevice::IssueGathered() {
    const RunProgram program = runPipeline_->GetGatheredProgramFor(blockUnit_, static_cast<int32_t>(runTextures_.size()));
    BindRunUnits(program.textureUnits);
    const GLuint blocks = uniforms_->GetBufferTexture(runBlockBuffer_);
    if (blocks != blockTexture_) {
        const auto unit = static_cast<GLuint>(blockUnit_);
        if (activeUnit_ != unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            activeUnit_ = unit;
        }
        glBindTexture(GL_TEXTURE_BUFFER, blocks);
        blockTexture_ = blocks;
    }
    UseProgram(program.program);
    // One instance record and one command per draw; the command's base instance picks the record.
    // Both are written straight into the ring where it has room.
    const auto count = static_cast<GLsizei>(run_.size());
    const GLuint indexSize = uses32BitIndices_ ? 4 : 2;
    const size_t recordWords = 4 * run_.size();
    const size_t commandWords = (runIndexed_ ? 5 : 4) * run_.size();
    // Commands start at the aligned end of the records; for example, 3 draws take 12 ints, which
    // is 48 bytes, and Aligned then rounds that up.
    const size_t commandsAt = StreamRing::Aligned(recordWords * sizeof(GLint));
    const StreamRing::Span span = ring_.Take(commandsAt + commandWords * sizeof(GLuint));
    if (span.bytes == nullptr) {
        records_.resize(recordWords);
        commands_.resize(commandWords);
    }
    auto* records = span.bytes != nullptr ? reinterpret_cast<GLint*>(span.bytes) : records_.data();
    auto* commands = span.bytes != nullptr ? reinterpret_cast<GLuint*>(span.bytes + commandsAt) : commands_.data();
    // Records follow the attribute's four ints: block offsets in kUniformUnitBytes units, texture
    // unit and family member. Commands follow the indirect layouts: count, instance count 1, then
    // first index and base vertex, or first vertex, then base instance i.
    for (size_t i = 0; i < run_.size(); ++i) {
        const RunDraw& draw = run_[i];
        *records++ = static_cast<GLint>(UniformBlockOffsetBytes(draw.vertexUniforms) / kUniformUnitBytes);
        *records++ = static_cast<GLint>(UniformBlockOffsetBytes(draw.pixelUniforms) / kUniformUnitBytes);
        *records++ = draw.textureUnit;
        *records++ = draw.member;
        *commands++ = static_cast<GLuint>(draw.count);
        *commands++ = 1;
        if (runIndexed_) {
            *commands++ = static_cast<GLuint>(draw.indexOffset / indexSize);
            *commands++ = static_cast<GLuint>(draw.baseVertex);
        } else {
            *commands++ = static_cast<GLuint>(draw.first);
        }
        *commands++ = static_cast<GLuint>(i);
    }
    glBindBuffer(GL_ARRAY_BUFFER, span.bytes != nullptr ? span.buffer : recordBuffer_);
    if (span.bytes == nullptr) UploadStream(GL_ARRAY_BUFFER, records_.data(), recordWords * sizeof(GLint));
    // Pointed again on each run, because the ring span's offset changes from run to run.
    glVertexAttribIPointer(kGatheredDrawLocation, 4, GL_INT, 4 * sizeof(GLint), AtOffset(span.offset));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, span.bytes != nullptr ? span.buffer : indirectBuffer_);
    if (span.bytes == nullptr) UploadStream(GL_DRAW_INDIRECT_BUFFER, commands_.data(), commandWords * sizeof(GLuint));
    const void* firstCommand = AtOffset(span.bytes != nullptr ? span.offset + commandsAt : 0);
    // Enabled only around the call, so plain draws on vertexArray_ never read the records.
    glEnableVertexAttribArray(kGatheredDrawLocation);
    if (runIndexed_) {
        glMultiDrawElementsIndirect(runMode_, uses32BitIndices_ ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, firstCommand,
                                    count, 0);
    } else {
        glMultiDrawArraysIndirect(runMode_, firstCommand, count, 0);
    }
    glDisableVertexAttribArray(kGatheredDrawLocation);
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

// Locations go in order: the first attribute read as four floats, the layout's other attributes at
// their place in the stream vertex, one vec4 per member offset, one per fragment unit, then an
// optional integer texture unit. Every location up to the larger of this count and the last one is
// then enabled or disabled.
void GLPassDevice::SetUpStreamAttributes(size_t base) {
    const VertexLayout& layout = runPipeline_->GetDesc().layout;
    const StreamedLayout& streamed = runPipeline_->GetStreamedLayout();
    const GLsizei stride = stream_.GetStride();
    auto at = [base](int32_t offset) { return AtOffset(base + static_cast<size_t>(offset)); };
    GLuint location = 0;
    glVertexAttribPointer(location++, 4, GL_FLOAT, GL_FALSE, stride, at(0));
    for (int32_t i = 1; i < layout.attributeCount; ++i, ++location) {
        const GLVertexFormat format = ToGLVertexFormat(layout.attributes[i].type);
        if (format.components == 0) {
            glDisableVertexAttribArray(location);
            continue;
        }
        glVertexAttribPointer(location, format.components, format.type, format.normalized, stride,
                              at(stream_.GetSourceAttributeOffset(i)));
    }
    for (size_t member = 0; member < streamed.memberOffsets.size(); ++member) {
        glVertexAttribPointer(location++, 4, GL_FLOAT, GL_FALSE, stride,
                              at(stream_.GetMemberOffset(static_cast<int32_t>(member))));
    }
    for (int32_t unit = 0; unit < streamed.fragmentUnits; ++unit) {
        glVertexAttribPointer(location++, 4, GL_FLOAT, GL_FALSE, stride, at(stream_.GetFragmentUnitOffset(unit)));
    }
    if (streamed.carriesTextureUnit) {
        glVertexAttribIPointer(location++, 1, GL_INT, stride, at(stream_.GetTextureUnitOffset()));
    }
    const auto used = static_cast<GLint>(location);
    // Attributes of unknown format stay disabled, and locations enabled by an earlier, longer
    // stream past used are disabled.
    for (GLint i = 0; i < std::max(used, streamEnabled_); ++i) {
        const bool unknown = i >= 1 && i < layout.attributeCount &&
                             ToGLVertexFormat(layout.attributes[i].type).components == 0;
        if (i < used && !unknown) {
            glEnableVertexAttribArray(static_cast<GLuint>(i));
        } else {
            glDisableVertexAttribArray(static_cast<GLuint>(i));
        }
    }
    streamEnabled_ = used;
}

// Copies the built stream into the ring span, vertices first and indices at the aligned end, or
// uploads it to the pass's own stream buffers. It is drawn as one triangle list with 32-bit
// indices on streamArray_.
void GLPassDevice::IssueStreamed() {
    const RunProgram program = runPipeline_->GetStreamedProgramFor(static_cast<int32_t>(runTextures_.size()));
    BindRunUnits(program.textureUnits);
    UseProgram(program.program);
    const StreamBuilder::VertexBytes& vertices = stream_.GetVertices();
    const std::vector<uint32_t>& indices = stream_.GetIndices();
    const size_t indexBytes = indices.size() * sizeof(uint32_t);
    const size_t indicesAt = StreamRing::Aligned(vertices.size());
    const StreamRing::Span span = ring_.Take(indicesAt + indexBytes);
    glBindVertexArray(streamArray_);
    if (span.bytes != nullptr) {
        std::memcpy(span.bytes, vertices.data(), vertices.size());
        std::memcpy(span.bytes + indicesAt, indices.data(), indexBytes);
        glBindBuffer(GL_ARRAY_BUFFER, span.buffer);
        SetUpStreamAttributes(span.offset);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, span.buffer);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, streamVertices_);
        UploadStream(GL_ARRAY_BUFFER, vertices.data(), vertices.size());
        SetUpStreamAttributes(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices_);
        UploadStream(GL_ELEMENT_ARRAY_BUFFER, indices.data(), indexBytes);
    }
    const void* firstIndex = AtOffset(span.bytes != nullptr ? span.offset + indicesAt : 0);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, firstIndex);
    // Back on the pass's own array, so the next plain draw finds its attribute and index bindings
    // unchanged.
    glBindVertexArray(vertexArray_);
}

// Copies the rect of the current target to the destination's origin, clipped to both. For example,
// x of -5 and width 30 on a 20-wide source into a 100-wide destination give x0 0 and x1 20, which
// land at destination x 5 to 25.
void GLPassDevice::CopyTarget(const Rect2i& rect, IFramebuffer& destination) {
    FlushRun();
    if (target_ == nullptr) return;
    auto& to = static_cast<FramebufferGL&>(destination);
    // Only what lies inside both; the rest of the destination keeps what it held.
    const Size2i from = target_->GetSize();
    const Size2i into = to.GetSize();
    const int32_t x0 = std::max(rect.x, 0);
    const int32_t y0 = std::max(rect.y, 0);
    const int32_t x1 = std::min({rect.x + rect.width, from.width, rect.x + into.width});
    const int32_t y1 = std::min({rect.y + rect.height, from.height, rect.y + into.height});
    if (x1 <= x0 || y1 <= y0) return;
    // A blit resolves a multisampled target on the way; blits obey the scissor test.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_->GetDrawFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.GetTargetFramebuffer());
    glBlitFramebuffer(x0, y0, x1, y1, x0 - rect.x, y0 - rect.y, x1 - rect.x, y1 - rect.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Restores the pass's target for both reading and drawing, and the scissor test the pass keeps
    // on.
    glBindFramebuffer(GL_FRAMEBUFFER, target_->GetDrawFramebuffer());
    glEnable(GL_SCISSOR_TEST);
}

// Flushes, resolves the target, unbinds the framebuffer and vertex array, and forgets the uniform
// pool, so BindUniforms records nothing until a pool is set again.
void GLPassDevice::EndPass(IFramebuffer& framebuffer) {
    FlushRun();
    target_ = nullptr;
    static_cast<FramebufferGL&>(framebuffer).Resolve();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    if (activeUnit_ != 0) {
        glActiveTexture(GL_TEXTURE0);
        activeUnit_ = 0;
    }
    uniforms_ = nullptr;
}

}  // namespace talvo::render
