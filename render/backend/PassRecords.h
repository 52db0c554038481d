#pragma once
// The binary records of a render pass stream. Each record starts with its opcode byte, has a fixed
// size that is a multiple of 8, and keeps its 32-bit fields 4-byte aligned. Pointer fields are
// native pointers to live objects; on a 64-bit build they sit at byte 8 so they stay 8-byte
// aligned, and the fields that followed them in the narrow layout move in front of them.
// Records are copied in and out with memcpy, so the stream itself needs no alignment.

#include <cstddef>
#include <cstdint>

#include "render/backend/PipelineStateBlock.h"

namespace talvo::render {

class TextureObject;
class BufferObject;
class RenderPipelineState;
class IFramebuffer;

namespace records {

enum class Opcode : uint8_t {
    Viewport = 0,
    Scissor = 1,
    Texture = 2,
    TextureAtSlot = 3,
    Pipeline = 4,
    VertexUniforms = 5,
    PixelUniforms = 6,
    VertexBuffer = 7,
    IndexBuffer = 8,
    Wireframe = 9,
    Clear = 10,
    Draw = 11,
    DrawIndexed = 12,
    CopyTarget = 13,
    Count = 14,
};

// Viewport (depth range 0 to 1) or scissor rectangle, in pixels from the top-left corner.
struct RectRecord {
    Opcode opcode = Opcode::Viewport;
    uint8_t pad[3] = {};
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t pad2[4] = {};
};

// Binds a texture with its sampler to pixel-stage slot 0; a null pointer is skipped.
struct TextureRecord {
    Opcode opcode = Opcode::Texture;
    uint8_t pad[7] = {};
    TextureObject* texture = nullptr;
};

// `wrap` overrides the texture's own wrap mode for this binding: 0 keeps it, otherwise the
// TextureWrap code + 1. The mode travels with the draw, so binding one texture with two modes in a
// frame gives each draw its own.
struct TextureAtSlotRecord {
    Opcode opcode = Opcode::TextureAtSlot;
    uint8_t wrap = 0;
    uint8_t pad[2] = {};
    int32_t slot = 0;
    TextureObject* texture = nullptr;
};

// Shaders and vertex layout (a null pipeline unbinds them) plus the fixed-function state.
struct PipelineRecord {
    Opcode opcode = Opcode::Pipeline;
    uint8_t pad[7] = {};
    RenderPipelineState* pipeline = nullptr;
    PipelineStateBlock state;
};

// Binds a uniform block (UniformBlockRef.h) to the vertex or pixel stage.
struct UniformsRecord {
    Opcode opcode = Opcode::VertexUniforms;
    uint8_t pad[7] = {};
    uint32_t reference = 0;
    uint32_t zero = 0;
};

// Remembers the vertex buffer for the following draws; a null pointer is skipped.
struct VertexBufferRecord {
    Opcode opcode = Opcode::VertexBuffer;
    uint8_t pad[3] = {};
    int32_t offset = 0;
    BufferObject* buffer = nullptr;
};

// Binds the index buffer with 16-bit or 32-bit indices; a null pointer is skipped.
struct IndexBufferRecord {
    Opcode opcode = Opcode::IndexBuffer;
    uint8_t uses32BitIndices = 0;
    uint8_t pad[2] = {};
    int32_t offset = 0;
    BufferObject* buffer = nullptr;
};

struct WireframeRecord {
    Opcode opcode = Opcode::Wireframe;
    uint8_t wireframe = 0;
    uint8_t pad[6] = {};
};

// The clear itself, shared by the clear record and the pass's pending clear.
struct ClearBlock {
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ClearFlag flags = ClearFlag::None;
    uint8_t stencil = 0;
    uint8_t pad[2] = {};
};

struct ClearRecord {
    Opcode opcode = Opcode::Clear;
    uint8_t pad[3] = {};
    ClearBlock clear;
};

struct DrawRecord {
    Opcode opcode = Opcode::Draw;
    uint8_t primitive = 0;  // PrimitiveKind
    uint8_t pad[2] = {};
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    uint8_t pad2[4] = {};
};

struct DrawIndexedRecord {
    Opcode opcode = Opcode::DrawIndexed;
    uint8_t primitive = 0;  // PrimitiveKind
    uint8_t pad[2] = {};
    int32_t baseVertex = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
};

// Copies a rectangle of the pass's target as drawn so far (multisampling resolved), in pixels
// from the top-left corner, to the origin of another framebuffer's colour target; what lies
// outside the target is left as it was there. A null destination is skipped.
struct CopyTargetRecord {
    Opcode opcode = Opcode::CopyTarget;
    uint8_t pad[7] = {};
    IFramebuffer* destination = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

static_assert(sizeof(void*) == 8, "the record layouts below are those of a 64-bit build");

// Sizes by opcode, and the offsets every reader and writer of the stream agrees on.
inline constexpr uint32_t kRecordSize[static_cast<size_t>(Opcode::Count)] = {24, 24, 16, 16, 48, 16, 16, 16, 16, 8, 24, 16, 16, 32};

static_assert(sizeof(RectRecord) == 24 && offsetof(RectRecord, x) == 4 && offsetof(RectRecord, height) == 16);
static_assert(sizeof(TextureRecord) == 16 && offsetof(TextureRecord, texture) == 8);
static_assert(sizeof(TextureAtSlotRecord) == 16 && offsetof(TextureAtSlotRecord, wrap) == 1 &&
              offsetof(TextureAtSlotRecord, slot) == 4 &&
              offsetof(TextureAtSlotRecord, texture) == 8);
static_assert(sizeof(PipelineRecord) == 48 && offsetof(PipelineRecord, pipeline) == 8 &&
              offsetof(PipelineRecord, state) == 16);
static_assert(sizeof(UniformsRecord) == 16 && offsetof(UniformsRecord, reference) == 8 &&
              offsetof(UniformsRecord, zero) == 12);
static_assert(sizeof(VertexBufferRecord) == 16 && offsetof(VertexBufferRecord, offset) == 4 &&
              offsetof(VertexBufferRecord, buffer) == 8);
static_assert(sizeof(IndexBufferRecord) == 16 && offsetof(IndexBufferRecord, uses32BitIndices) == 1 &&
              offsetof(IndexBufferRecord, offset) == 4 && offsetof(IndexBufferRecord, buffer) == 8);
static_assert(sizeof(WireframeRecord) == 8 && offsetof(WireframeRecord, wireframe) == 1);
static_assert(sizeof(ClearBlock) == 20 && offsetof(ClearBlock, flags) == 16 && offsetof(ClearBlock, stencil) == 17);
static_assert(sizeof(ClearRecord) == 24 && offsetof(ClearRecord, clear) == 4);
static_assert(sizeof(DrawRecord) == 16 && offsetof(DrawRecord, primitive) == 1 &&
              offsetof(DrawRecord, firstVertex) == 4 && offsetof(DrawRecord, vertexCount) == 8);
static_assert(sizeof(DrawIndexedRecord) == 16 && offsetof(DrawIndexedRecord, baseVertex) == 4 &&
              offsetof(DrawIndexedRecord, firstIndex) == 8 && offsetof(DrawIndexedRecord, indexCount) == 12);
static_assert(sizeof(CopyTargetRecord) == 32 && offsetof(CopyTargetRecord, destination) == 8 &&
              offsetof(CopyTargetRecord, x) == 16 && offsetof(CopyTargetRecord, height) == 28);

}  // namespace records
}  // namespace talvo::render
