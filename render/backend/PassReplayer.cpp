/*
 * Replays one recorded pass on a PassDevice through a Replay object made for that pass. Run resets
 * the device, seeds the state cache with the premultiplied-alpha block, flushes the uniform buffer
 * and issues any pending clear, then walks the records. Each record is copied out of the byte
 * stream and dispatched by opcode. Pipeline records pass through a cache, so only the changed
 * parts reach the device, and vertex buffers are held until a draw carries them.
 */
#include "render/backend/PassReplayer.h"

#include <cstring>

#include "foundation/log/Log.h"
#include "render/backend/PassDevice.h"
#include "render/backend/RenderBackend.h"
#include "render/backend/RenderPass.h"

namespace talvo::render {
namespace {

// Copies the record out with memcpy because records can start at any byte offset, so the stream
// may not be aligned for direct reads.
template <class Record>
Record Read(const uint8_t* at) {
    Record record;
    std::memcpy(&record, at, sizeof(Record));
    return record;
}

Rect2i ToRect(const records::RectRecord& record) { return Rect2i(record.x, record.y, record.width, record.height); }

class Replay {
public:
    Replay(RenderPass& pass, PassDevice& device) : pass_(pass), device_(device) {}

    void Run(IFramebuffer& framebuffer) {
        device_.BeginPass(framebuffer);
        // The cache must match what the device holds. BeginPass reset the device, so the start
        // block is applied in full here, and later pipeline records are compared against it.
        current_ = PremultipliedAlphaState;
        device_.ApplyBlendState(current_);
        device_.ApplyDepthStencilState(current_);
        // Flushed before any uniforms record binds one of its blocks.
        pass_.GetUniformBuffer().Flush();
        // The pending clear runs before the first record, so every record draws over the cleared
        // target.
        if (pass_.HasPendingClear()) {
            device_.Clear(pass_.GetPendingClear());
        }
        WalkRecords();
        device_.EndPass(framebuffer);
    }

private:
    void WalkRecords() {
        const uint8_t* data = pass_.GetData();
        const size_t size = pass_.GetSize();
        size_t at = 0;
        while (at < size) {
            const uint8_t opcode = data[at];
            // Writers emit only the known opcodes; anything else means the stream is damaged and
            // nothing after it can be decoded.
            if (opcode >= static_cast<uint8_t>(records::Opcode::Count) || at + records::kRecordSize[opcode] > size) {
                // Example: a Pipeline record (48 bytes) starting at byte 40 of a 64-byte stream
                // would end at 88, so the walk stops here and the rest of the pass is dropped.
                log::Error("ReplayRenderPass: invalid record %d at byte %d", static_cast<int>(opcode), at);
                return;
            }
            Execute(static_cast<records::Opcode>(opcode), data + at);
            at += records::kRecordSize[opcode];
        }
    }

    void Execute(records::Opcode opcode, const uint8_t* at) {
        switch (opcode) {
            case records::Opcode::Viewport:
                device_.SetViewport(ToRect(Read<records::RectRecord>(at)));
                break;
            case records::Opcode::Scissor:
                device_.SetScissor(ToRect(Read<records::RectRecord>(at)));
                break;
            case records::Opcode::Texture: {
                const auto record = Read<records::TextureRecord>(at);
                if (record.texture != nullptr) {
                    // Binds to slot 0 with a null wrap, so the texture's own wrap mode applies.
                    device_.BindTexture(0, *record.texture, nullptr);
                }
                break;
            }
            case records::Opcode::TextureAtSlot: {
                const auto record = Read<records::TextureAtSlotRecord>(at);
                if (record.texture != nullptr) {
                    // Example: wrap byte 2 gives code 1, Clamp. Byte 0 is never checked or logged
                    // because the test below short-circuits. An unknown code falls back to the
                    // texture's own mode after IsKnownWrap logs it.
                    const auto wrap = static_cast<TextureWrap>(static_cast<int32_t>(record.wrap) - 1);
                    device_.BindTexture(record.slot, *record.texture,
                                        record.wrap != 0 && IsKnownWrap(wrap) ? &wrap : nullptr);
                }
                break;
            }
            case records::Opcode::Pipeline:
                SetPipeline(Read<records::PipelineRecord>(at));
                break;
            case records::Opcode::VertexUniforms:
            case records::Opcode::PixelUniforms: {
                const auto record = Read<records::UniformsRecord>(at);
                // A failed upload left reference 0, which names no block.
                if (record.reference != 0) {
                    device_.BindUniforms(opcode == records::Opcode::VertexUniforms ? ShaderStage::Vertex : ShaderStage::Pixel,
                                         record.reference);
                }
                break;
            }
            case records::Opcode::VertexBuffer: {
                const auto record = Read<records::VertexBufferRecord>(at);
                if (record.buffer != nullptr) {
                    // The buffer is only remembered here and reaches the device with the next draw
                    // through MakeDraw; a null record keeps the previous buffer.
                    vertexBuffer_ = record.buffer;
                    vertexOffset_ = record.offset;
                }
                break;
            }
            case records::Opcode::IndexBuffer: {
                const auto record = Read<records::IndexBufferRecord>(at);
                if (record.buffer != nullptr) {
                    device_.SetIndexBuffer(*record.buffer, record.offset, record.uses32BitIndices != 0);
                }
                break;
            }
            case records::Opcode::Wireframe:
                device_.SetWireframe(Read<records::WireframeRecord>(at).wireframe != 0);
                break;
            case records::Opcode::Clear:
                device_.Clear(Read<records::ClearRecord>(at).clear);
                break;
            case records::Opcode::Draw: {
                const auto record = Read<records::DrawRecord>(at);
                DrawCall draw = MakeDraw(record.primitive);
                draw.first = record.firstVertex;
                draw.count = record.vertexCount;
                device_.Draw(draw);
                break;
            }
            case records::Opcode::DrawIndexed: {
                const auto record = Read<records::DrawIndexedRecord>(at);
                DrawCall draw = MakeDraw(record.primitive);
                draw.indexed = true;
                draw.first = record.firstIndex;
                draw.count = record.indexCount;
                draw.baseVertex = record.baseVertex;
                device_.Draw(draw);
                break;
            }
            case records::Opcode::CopyTarget: {
                const auto record = Read<records::CopyTargetRecord>(at);
                if (record.destination != nullptr) {
                    device_.CopyTarget(Rect2i(record.x, record.y, record.width, record.height), *record.destination);
                }
                break;
            }
            default:
                break;
        }
    }

    void SetPipeline(const records::PipelineRecord& record) {
        // Pipelines compare by pointer. pipeline_ starts null, which matches the unbound shaders
        // after BeginPass, so a first null pipeline record sends nothing.
        if (record.pipeline != pipeline_) {
            pipeline_ = record.pipeline;
            device_.ApplyPipeline(pipeline_);
        }
        const PipelineStateBlock& next = record.state;
        // Example: two blocks with blending off but different constant colours compare equal, so
        // no blend call is made; a write-mask change alone still triggers one.
        if (!next.BlendPartEquals(current_) || next.writeMask != current_.writeMask) {
            device_.ApplyBlendState(next);
        }
        // The stencil part includes the reference value, which is bound with the state.
        if (!next.StencilPartEquals(current_) || !next.DepthPartEquals(current_)) {
            device_.ApplyDepthStencilState(next);
        }
        // Stored even when nothing was applied, so the next comparison starts from this record's
        // block.
        current_ = next;
    }

    DrawCall MakeDraw(uint8_t primitive) const {
        DrawCall draw;
        draw.primitive = static_cast<PrimitiveKind>(primitive);
        draw.pipeline = pipeline_;
        // The remembered buffer outlives pipeline changes within the pass, so a new pipeline
        // reuses it until another vertex buffer record arrives.
        if (pipeline_ != nullptr) {
            draw.vertexBuffer = vertexBuffer_;
            draw.vertexOffset = vertexOffset_;
        }
        return draw;
    }

    RenderPass& pass_;
    PassDevice& device_;
    // Blend and depth-stencil state last sent to the device, which SetPipeline compares part by
    // part.
    PipelineStateBlock current_;
    RenderPipelineState* pipeline_ = nullptr;
    BufferObject* vertexBuffer_ = nullptr;
    int32_t vertexOffset_ = 0;
};

}  // namespace

void ReplayRenderPass(RenderPass& pass, PassDevice& device) {
    // An empty pass with no pending clear returns before Discard and touches neither the device
    // nor the framebuffer.
    if (pass.GetSize() == 0 && !pass.HasPendingClear()) {
        return;
    }
    IFramebuffer* framebuffer = pass.GetFramebuffer();
    if (framebuffer == nullptr) {
        log::Error("ReplayRenderPass: pass has no framebuffer");
    } else {
        Replay(pass, device).Run(*framebuffer);
    }
    // Discarded even after the missing-framebuffer error, so these records are not replayed by a
    // later call.
    pass.Discard();
}

}  // namespace talvo::render
