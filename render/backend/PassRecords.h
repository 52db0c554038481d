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

namespace records {

enum Opcode : uint8_t {
    kViewport = 0,
    kScissor = 1,
    kTexture = 2,
    kTextureAtSlot = 3,
    kPipeline = 4,
    kVertexUniforms = 5,
    kPixelUniforms = 6,
    kVertexBuffer = 7,
    kIndexBuffer = 8,
    kWireframe = 9,
    kClear = 10,
    kDraw = 11,
    kDrawIndexed = 12,
    kOpcodeCount = 13,
};

// Viewport (depth range 0 to 1) or scissor rectangle, in pixels from the top-left corner.
struct RectRecord {
    uint8_t opcode = 0;
    uint8_t pad[3] = {};
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t pad2[4] = {};
};

// Binds a texture with its sampler to pixel-stage slot 0; a null pointer is skipped.
struct TextureRecord {
    uint8_t opcode = kTexture;
    uint8_t pad[7] = {};
    TextureObject* texture = nullptr;
};

// `wrap` overrides the texture's own wrap mode for this binding: 0 keeps it, otherwise the
// TextureWrap code + 1. The mode travels with the draw, so binding one texture with two modes in a
// frame gives each draw its own.
struct TextureAtSlotRecord {
    uint8_t opcode = kTextureAtSlot;
    uint8_t wrap = 0;
    uint8_t pad[2] = {};
    int32_t slot = 0;
    TextureObject* texture = nullptr;
};

// Shaders and vertex layout (a null pipeline unbinds them) plus the fixed-function state.
struct PipelineRecord {
    uint8_t opcode = kPipeline;
    uint8_t pad[7] = {};
    RenderPipelineState* pipeline = nullptr;
    PipelineStateBlock state;
};

// Binds a uniform block (UniformBlockRef.h) to the vertex or pixel stage.
struct UniformsRecord {
    uint8_t opcode = kVertexUniforms;
    uint8_t pad[7] = {};
    uint32_t reference = 0;
    uint32_t zero = 0;
};

// Remembers the vertex buffer for the following draws; a null pointer is skipped.
struct VertexBufferRecord {
    uint8_t opcode = kVertexBuffer;
    uint8_t pad[3] = {};
    int32_t offset = 0;
    BufferObject* buffer = nullptr;
};

// Binds the index buffer with 16-bit or 32-bit indices; a null pointer is skipped.
struct IndexBufferRecord {
    uint8_t opcode = kIndexBuffer;
    uint8_t uses32BitIndices = 0;
    uint8_t pad[2] = {};
    int32_t offset = 0;
    BufferObject* buffer = nullptr;
};

struct WireframeRecord {
    uint8_t opcode = kWireframe;
    uint8_t wireframe = 0;
    uint8_t pad[6] = {};
};

// The clear itself, shared by the clear record and the pass's pending clear.
struct ClearBlock {
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t flags = 0;  // ClearFlag bits
    uint8_t stencil = 0;
    uint8_t pad[2] = {};
};

struct ClearRecord {
    uint8_t opcode = kClear;
    uint8_t pad[3] = {};
    ClearBlock clear;
};

struct DrawRecord {
    uint8_t opcode = kDraw;
    uint8_t primitive = 0;  // PrimitiveKind
    uint8_t pad[2] = {};
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    uint8_t pad2[4] = {};
};

struct DrawIndexedRecord {
    uint8_t opcode = kDrawIndexed;
    uint8_t primitive = 0;  // PrimitiveKind
    uint8_t pad[2] = {};
    int32_t baseVertex = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
};

static_assert(sizeof(void*) == 8, "the record layouts below are those of a 64-bit build");

// Sizes by opcode, and the offsets every reader and writer of the stream agrees on.
inline constexpr uint32_t kRecordSize[kOpcodeCount] = {24, 24, 16, 16, 48, 16, 16, 16, 16, 8, 24, 16, 16};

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

}  // namespace records
}  // namespace talvo::render
