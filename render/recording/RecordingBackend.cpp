/*
 * Implements the back end that needs no GPU. Textures, buffers and uniform blocks keep their bytes
 * in vectors, and framebuffers read back from a colour texture they own. ExecuteRenderPass gives a
 * pass to ReplayRenderPass with this backend as the PassDevice, so each decoded device call
 * appends one RecordedCall to calls_. BindUniforms reaches the uniform buffer through replaying_,
 * which is set only while ExecuteRenderPass runs. Fences are plain counters: Place numbers them
 * upward, and Poll reports one as signalled once SignalFences has raised signalledFences_ to that
 * number or above.
 */
#include "render/recording/RecordingBackend.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/Log.h"
#include "platform/Window.h"
#include "render/backend/PassReplayer.h"
#include "render/backend/RenderPass.h"
#include "render/backend/UniformBlockRef.h"

namespace talvo::render {

// A format that IsKnownFormat rejects gets handle 0 and no pixel storage. Otherwise level 0 gets
// width × height × bytes-per-pixel bytes, with negative sizes clamped to 0. At 4 bytes a pixel, a
// 4 x 2 texture holds 32 bytes. Given pixels must cover that whole size; without them the vector
// stays zero-filled.
RecordingTexture::RecordingTexture(NativeHandle handle, int32_t width, int32_t height, TextureFormat format,
                                   TextureFilter filter, const void* pixels, bool mipmapped)
    : TextureObject(width, height, format, filter, mipmapped), handle_(IsKnownFormat(format) ? handle : 0) {
    // Unknown formats stop here, so GetPixels is empty for them.
    if (handle_ == 0) {
        return;
    }
    pixels_.resize(static_cast<size_t>(std::max(0, width)) * std::max(0, height) * BytesPerPixel(format));
    if (pixels != nullptr) {
        std::memcpy(pixels_.data(), pixels, pixels_.size());
    }
}

// Source rows are packed at the region's width, while destination rows step by the texture's own
// width_. The caller keeps the region inside the texture. For x = 2, y = 1 in an 8-wide texture at
// 4 bytes a pixel, the first row lands at byte (1 × 8 + 2) × 4 = 40.
void RecordingTexture::WriteRegion(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels) {
    const size_t bpp = BytesPerPixel(format_);
    const size_t rowBytes = width * bpp;
    for (int32_t row = 0; row < height; ++row) {
        std::memcpy(pixels_.data() + ((y + row) * static_cast<size_t>(width_) + x) * bpp,
                    static_cast<const uint8_t*>(pixels) + row * rowBytes, rowBytes);
    }
    ++updateCount_;
}

// Only the update is counted. No bytes are taken, so GetPixels keeps its old contents and tests
// read GetUpdateCount instead.
void RecordingTexture::UpdateFromTexture(NativeHandle, TextureSourceKind) { ++updateCount_; }

void RecordingTexture::UpdateFromNV12(const uint8_t*, int32_t, bool, bool) { ++updateCount_; }

// Once a wrap fails IsKnownWrap, hasSampler_ stays false, and later wrap and filter changes are
// ignored.
void RecordingTexture::SetWrapMode(TextureWrap wrap) {
    if (!hasSampler_) {
        return;
    }
    wrap_ = wrap;
    hasSampler_ = IsKnownWrap(wrap);
}

void RecordingTexture::SetFilter(TextureFilter filter) {
    if (hasSampler_) {
        filter_ = CheckedFilter(filter);
    }
}

// The dynamic hint is ignored. The storage starts zeroed, and creation always succeeds.
bool RecordingBuffer::CreateStorage(int32_t size, bool) {
    bytes_.assign(static_cast<size_t>(size), 0);
    hasStorage_ = true;
    return true;
}

// The caller keeps offset + length within the created size; nothing here checks it.
void RecordingBuffer::WriteStorage(int32_t offset, int32_t length, const void* bytes) {
    std::memcpy(bytes_.data() + offset, bytes, static_cast<size_t>(length));
}

// Bytes up to the new size are kept, and any added bytes are zero.
bool RecordingBuffer::ResizeStorage(int32_t size) {
    bytes_.resize(static_cast<size_t>(size), 0);
    return true;
}

// Each pool buffer is a zeroed block of kBufferBytes. Its position in buffers_ is the buffer
// number that Write and GetBlock use.
bool RecordingUniformBuffer::CreateBuffer() {
    buffers_.emplace_back(UniformPool::kBufferBytes, 0);
    return true;
}

void RecordingUniformBuffer::Write(int32_t buffer, int32_t offset, const void* bytes, int32_t length) {
    std::memcpy(buffers_[buffer].data() + offset, bytes, static_cast<size_t>(length));
}

// The reference is split into buffer index, byte offset and size. A reference of buffer 0, offset
// 256 and size 64 yields bytes 256 to 319 of the first block. An unknown buffer or a range past
// kBufferBytes yields an empty vector.
std::vector<uint8_t> RecordingUniformBuffer::GetBlock(uint32_t reference) const {
    const uint32_t index = UniformBlockBuffer(reference);
    const uint32_t offset = UniformBlockOffsetBytes(reference);
    const uint32_t size = UniformBlockSizeBytes(reference);
    if (index >= buffers_.size() || offset + size > UniformPool::kBufferBytes) {
        return {};
    }
    const auto begin = buffers_[index].begin() + offset;
    return std::vector<uint8_t>(begin, begin + size);
}

// A window framebuffer has no colour texture, so nothing is copied. The temporary pixel buffer
// starts zeroed, so anything ReadPixels leaves unwritten reaches the target as zeros. The target
// is always written at its origin.
void RecordingFramebuffer::CopyTo(TextureObject& target, const Rect2i& rect) {
    if (color_ == nullptr) {
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(std::max(0, rect.width)) * std::max(0, rect.height) * 4);
    ReadPixels(rect, pixels.data());
    target.UpdateRegion(0, 0, rect.width, rect.height, pixels.data());
}

// The rect must lie wholly inside the framebuffer; otherwise the destination is left untouched.
// Pixels are taken as 4 bytes each. For rect (2, 1, 3, 2) in a 10-wide framebuffer, the first row
// is read from byte (1 × 10 + 2) × 4 = 48 and is 12 bytes long.
void RecordingFramebuffer::ReadPixels(const Rect2i& rect, void* destination) {
    if (color_ == nullptr || rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
        rect.x + rect.width > size_.width || rect.y + rect.height > size_.height) {
        return;
    }
    const auto& source = color_->GetPixels();
    for (int32_t row = 0; row < rect.height; ++row) {
        std::memcpy(static_cast<uint8_t*>(destination) + static_cast<size_t>(row) * rect.width * 4,
                    source.data() + ((rect.y + row) * static_cast<size_t>(size_.width) + rect.x) * 4,
                    static_cast<size_t>(rect.width) * 4);
    }
}

RecordingBackend::RecordingBackend(const DeviceCaps& caps) : caps_(caps), frames_(*this) {}

RecordingBackend::~RecordingBackend() = default;

// Recorded calls, the call counter and existing resources are left as they are. Only frame
// tracking restarts, and the reset is counted for tests.
void RecordingBackend::ResetDevice() {
    frames_.Reset();
    deviceValid_ = true;
    ++resetCount_;
}

std::unique_ptr<BufferObject> RecordingBackend::CreateBuffer(BufferKind kind) {
    return std::make_unique<RecordingBuffer>(kind);
}

std::unique_ptr<TextureObject> RecordingBackend::CreateTexture(int32_t width, int32_t height, TextureFormat format,
                                                               TextureFilter filter, const void* pixels,
                                                               bool mipmapped) {
    // Handles start at 1, so 0 stays free to mean no texture. Offscreen colour textures draw from
    // the same counter.
    return std::make_unique<RecordingTexture>(nextTexture_++, width, height, format, filter, pixels, mipmapped);
}

std::unique_ptr<RenderPipelineState> RecordingBackend::CreatePipelineState(const PipelineDesc& desc) {
    // Only a pipeline whose name matches the one set by FailPipelineCreation fails; an empty name
    // fails none.
    if (!failingPipeline_.empty() && desc.name == failingPipeline_) {
        return nullptr;
    }
    return std::make_unique<RenderPipelineState>(desc);
}

std::unique_ptr<IFramebuffer> RecordingBackend::CreateWindowFramebuffer(platform::Window& window,
                                                                        const FramebufferDesc& desc) {
    const Size2i size = window.GetDrawableSize();
    // A drawable of zero size, as a minimised window may report, gives no framebuffer.
    if (size.width <= 0 || size.height <= 0) {
        log::Error("RecordingBackend::CreateWindowFramebuffer: failed to initialize window framebuffer");
        return nullptr;
    }
    // Multisampling needs both more than one sample in the request and support in the caps.
    return std::make_unique<RecordingFramebuffer>(size, desc.samples > 1 && caps_.multisampling, nullptr);
}

std::unique_ptr<IFramebuffer> RecordingBackend::CreateOffscreenFramebuffer(const Size2i& size,
                                                                           const FramebufferDesc& desc) {
    // The colour texture starts zero-filled, and ReadPixels copies from it at 4 bytes a pixel.
    auto color = std::make_unique<RecordingTexture>(nextTexture_++, size.width, size.height, TextureFormat::RGBA8Alt,
                                                    TextureFilter::Linear, nullptr, false);
    return std::make_unique<RecordingFramebuffer>(size, desc.samples > 1 && caps_.multisampling, std::move(color));
}

std::unique_ptr<UniformBuffer> RecordingBackend::CreateUniformBuffer() {
    return std::make_unique<RecordingUniformBuffer>(frames_, caps_.uniformOffsetAlignment);
}

// replaying_ lets BindUniforms reach this pass's uniform buffer, and it is cleared once replay
// returns.
void RecordingBackend::ExecuteRenderPass(RenderPass& pass) {
    replaying_ = &pass;
    ReplayRenderPass(pass, *this);
    replaying_ = nullptr;
}

size_t RecordingBackend::CountCalls(CallKind kind) const {
    return static_cast<size_t>(
        std::count_if(calls_.begin(), calls_.end(), [kind](const RecordedCall& call) { return call.kind == kind; }));
}

// The returned reference lasts only until the next Record, because emplace_back may reallocate
// calls_.
RecordedCall& RecordingBackend::Record(CallKind kind) {
    RecordedCall& call = calls_.emplace_back();
    call.kind = kind;
    return call;
}

void RecordingBackend::BeginPass(IFramebuffer& framebuffer) { Record(CallKind::BeginPass).framebuffer = &framebuffer; }

void RecordingBackend::ApplyPipeline(RenderPipelineState* pipeline) { Record(CallKind::ApplyPipeline).pipeline = pipeline; }

void RecordingBackend::ApplyBlendState(const PipelineStateBlock& state) { Record(CallKind::ApplyBlendState).state = state; }

void RecordingBackend::ApplyDepthStencilState(const PipelineStateBlock& state) {
    Record(CallKind::ApplyDepthStencilState).state = state;
}

void RecordingBackend::Clear(const records::ClearBlock& clear) { Record(CallKind::Clear).clear = clear; }

void RecordingBackend::SetViewport(const Rect2i& rect) { Record(CallKind::SetViewport).rect = rect; }

void RecordingBackend::SetScissor(const Rect2i& rect) { Record(CallKind::SetScissor).rect = rect; }

void RecordingBackend::BindTexture(int32_t slot, TextureObject& texture, const TextureWrap* wrap) {
    RecordedCall& call = Record(CallKind::BindTexture);
    call.slot = slot;
    call.texture = &texture;
    call.wrap = wrap != nullptr ? static_cast<int32_t>(*wrap) : -1;
}

void RecordingBackend::BindUniforms(ShaderStage stage, uint32_t reference) {
    RecordedCall& call = Record(CallKind::BindUniforms);
    call.stage = stage;
    call.reference = reference;
    // The bytes are copied at replay time, so later uploads to the pool do not change what was
    // recorded. Any other uniform buffer type leaves uniformBytes empty.
    if (const auto* uniforms = dynamic_cast<const RecordingUniformBuffer*>(&replaying_->GetUniformBuffer())) {
        call.uniformBytes = uniforms->GetBlock(reference);
    }
}

void RecordingBackend::SetIndexBuffer(BufferObject& buffer, int32_t offset, bool uses32BitIndices) {
    RecordedCall& call = Record(CallKind::SetIndexBuffer);
    call.buffer = &buffer;
    call.offset = offset;
    call.flag = uses32BitIndices;
}

void RecordingBackend::SetWireframe(bool wireframe) { Record(CallKind::SetWireframe).flag = wireframe; }

void RecordingBackend::Draw(const DrawCall& draw) { Record(CallKind::Draw).draw = draw; }

void RecordingBackend::CopyTarget(const Rect2i& rect, IFramebuffer& destination) {
    RecordedCall& call = Record(CallKind::CopyTarget);
    call.rect = rect;
    call.framebuffer = &destination;
}

void RecordingBackend::EndPass(IFramebuffer& framebuffer) { Record(CallKind::EndPass).framebuffer = &framebuffer; }

// After three Place calls and a SignalFences, fences 1 to 3 poll as signalled. A fourth fence
// stays pending until SignalFences is called again.
FenceSource::Fence RecordingBackend::Place() { return reinterpret_cast<Fence>(++placedFences_); }

FenceSource::Status RecordingBackend::Poll(Fence fence) {
    return reinterpret_cast<uintptr_t>(fence) <= signalledFences_ ? Status::Signalled : Status::Pending;
}

}  // namespace talvo::render
