/*
 * Framebuffers that wrap a colour target and add multisampled colour and depth-stencil
 * renderbuffers only when they are needed. Init settles the sample count and attaches the target
 * texture to targetFramebuffer_. The first GetDrawFramebuffer call makes the multisampled colour.
 * MakeDepthStencil attaches depth-stencil to whichever framebuffer passes draw into and replays
 * the clears that NoteDepthStencilClear recorded. NeedsDepthStencil decides from a draw's state
 * whether that buffer is needed yet. Resolve blits the multisampled colour into the target. The
 * two subclasses differ only in where the colour target comes from.
 */
#include "render/gl/FramebufferGL.h"

#include <algorithm>

#include "foundation/log/Log.h"
#include "platform/GLDevice.h"
#include "platform/GLLog.h"
#include "platform/GLWindow.h"

namespace talvo::render {
namespace {

// Every failure in this file is logged under this operation name, except those from ReadPixels.
constexpr const char* kOperation = "Init";

// Makes the renderbuffer multisampled only when `samples` is above 1 and leaves no renderbuffer
// bound. Errors are not checked here; callers take the GL error afterwards.
GLuint MakeRenderbuffer(GLenum format, int32_t samples, const Size2i& size) {
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    if (samples > 1) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size.width, size.height);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, format, size.width, size.height);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

}  // namespace

FramebufferGL::~FramebufferGL() {
    // Names made under an earlier GL generation are left alone. Zero names, for buffers never
    // made, are ignored by the delete calls.
    if (!generation_.IsCurrent()) {
        return;
    }
    const GLuint framebuffers[] = {targetFramebuffer_, multisampleFramebuffer_};
    glDeleteFramebuffers(2, framebuffers);
    const GLuint renderbuffers[] = {multisampleColor_, depthStencil_};
    glDeleteRenderbuffers(2, renderbuffers);
}

bool FramebufferGL::Init(GLuint target, const Size2i& size, int32_t requestedSamples, GLenum depthFormat,
                         const Messages& messages) {
    platform::SampleDesc samples;
    // A request below 1 is raised to 1 before the device is asked.
    if (!platform::GLDevice::Get().GetBestMultisampleOptions(GL_RGBA8, std::max(1, requestedSamples), &samples)) {
        platform::LogGLFailure(kOperation, __LINE__, 0, "Failed to query msaa options");
        return false;
    }
    size_ = size;
    // A device answer below 1 counts as single-sample, so samples_ is always at least 1.
    samples_ = std::max(1, samples.count);
    depthFormat_ = depthFormat;
    messages_ = messages;
    // Clears any earlier GL error so that a logged failure belongs to the calls below.
    platform::TakeGLError();
    glGenFramebuffers(1, &targetFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Only the target framebuffer is made here; the multisampled draw buffers wait for
    // GetDrawFramebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        platform::LogGLFailure(kOperation, __LINE__, platform::TakeGLError(), messages.incomplete);
        return false;
    }
    return true;
}

GLuint FramebufferGL::GetDrawFramebuffer() {
    // This is a one-shot attempt: a failure is logged once, and later calls fall back to the
    // target without retrying.
    if (!drawBuffersTried_) {
        drawBuffersTried_ = true;
        if (!MakeDrawBuffers()) ReleaseDrawBuffers();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Nonzero only when the multisampled colour was made; otherwise draws go straight into the
    // colour target.
    return multisampleFramebuffer_ != 0 ? multisampleFramebuffer_ : targetFramebuffer_;
}

bool FramebufferGL::MakeDrawBuffers() {
    // Single-sample needs no separate draw buffers, and multisampleFramebuffer_ stays 0 so that
    // draws use the target.
    if (samples_ <= 1) return true;
    platform::TakeGLError();
    multisampleColor_ = MakeRenderbuffer(GL_RGBA8, samples_, size_);
    glGenFramebuffers(1, &multisampleFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, multisampleFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampleColor_);
    // GL errors from the three calls above are taken first, so the completeness check only runs on
    // objects that were made.
    if (const uint32_t error = platform::TakeGLError(); error != GL_NO_ERROR) {
        platform::LogGLFailure(kOperation, __LINE__, error, messages_.multisampleColor);
        return false;
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        platform::LogGLFailure(kOperation, __LINE__, platform::TakeGLError(), messages_.incomplete);
        return false;
    }
    return true;
}

void FramebufferGL::NoteDepthStencilClear(bool depth, std::optional<uint8_t> stencil) {
    // The depth value is not recorded, because MakeDepthStencil replays any depth clear as 1.0. A
    // later stencil clear replaces an earlier one, and an empty optional keeps it.
    depthCleared_ = depthCleared_ || depth;
    if (stencil) clearedStencil_ = stencil;
}

bool FramebufferGL::NeedsDepthStencil(const PipelineStateBlock& state) const {
    // Once an attempt has been made, successful or not, the buffer is never asked for again. A
    // depthFormat_ of 0 means none was requested.
    if (depthFormat_ == 0 || depthStencilTried_) return false;
    if (state.depthEnable != 0) return true;
    // Without a stencil part the stencil test passes and writes nothing, as with no buffer at all.
    if (state.stencilEnable == 0 || depthFormat_ != GL_DEPTH24_STENCIL8) return false;
    // Content the driver chose: only a real buffer draws as it would.
    if (!clearedStencil_) return true;
    // Every pixel holds the cleared value: a test that passes everywhere and keeps it needs no buffer.
    const uint8_t mask = state.stencilReadMask;
    // Both sides go through the read mask. With mask 0x0F, reference 0x13 and cleared value 0x03
    // compare as 3 against 3, so Equal passes everywhere.
    const unsigned reference = state.stencilRef & mask;
    const unsigned value = *clearedStencil_ & mask;
    bool passes = false;
    switch (state.stencilCompare) {
    case StencilCompareCode::Never: passes = false; break;
    case StencilCompareCode::Less: passes = reference < value; break;
    case StencilCompareCode::LessEqual: passes = reference <= value; break;
    case StencilCompareCode::Greater: passes = reference > value; break;
    case StencilCompareCode::GreaterEqual: passes = reference >= value; break;
    case StencilCompareCode::Equal: passes = reference == value; break;
    case StencilCompareCode::NotEqual: passes = reference != value; break;
    case StencilCompareCode::Always: passes = true; break;
    }
    // Only a test that passes everywhere and leaves the value alone skips the buffer. A test that
    // fails everywhere still asks for one, since the fail op is not examined.
    const bool keeps = state.stencilPassOp == StencilOpCode::Keep || state.stencilWriteMask == 0;
    return !(passes && keeps);
}

bool FramebufferGL::MakeDepthStencil() {
    // Repeat calls report whether an earlier attempt left a buffer; a depthFormat_ of 0 gives
    // false.
    if (depthFormat_ == 0 || depthStencilTried_) return depthStencil_ != 0;
    depthStencilTried_ = true;
    // The draw framebuffer is settled first, so the depth-stencil attaches where passes draw, with
    // samples_ samples.
    const GLuint framebuffer = GetDrawFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    platform::TakeGLError();
    depthStencil_ = MakeRenderbuffer(depthFormat_, samples_, size_);
    // Only the 24/8 format carries stencil; GL_DEPTH_COMPONENT16 is attached as depth alone.
    const bool hasStencil = depthFormat_ == GL_DEPTH24_STENCIL8;
    const GLenum attachment = hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depthStencil_);
    const uint32_t error = platform::TakeGLError();
    if (error != GL_NO_ERROR || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        platform::LogGLFailure(kOperation, __LINE__, error != GL_NO_ERROR ? error : platform::TakeGLError(),
                               "Failed to create depth stencil texture");
        // Detaching and deleting returns the framebuffer to colour only. depthStencilTried_ stays
        // set, so there is no retry.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &depthStencil_);
        depthStencil_ = 0;
        return false;
    }
    GLbitfield buffers = 0;
    // Replays the clears noted while no buffer existed, so the new buffer holds what the draws so
    // far assumed.
    if (depthCleared_) {
        glClearDepth(1.0);
        buffers |= GL_DEPTH_BUFFER_BIT;
    }
    if (hasStencil && clearedStencil_) {
        glClearStencil(*clearedStencil_);
        buffers |= GL_STENCIL_BUFFER_BIT;
    }
    if (buffers != 0) {
        // glClear obeys the scissor and the depth and stencil write masks, so these are opened to
        // reach every pixel and bit, and they are left that way.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClear(buffers);
    }
    return true;
}

// After a failure the colour target stays usable on its own.
void FramebufferGL::ReleaseDrawBuffers() {
    // The draw framebuffer is unbound before it is deleted, and callers rely on the default
    // framebuffer being bound afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &multisampleFramebuffer_);
    glDeleteRenderbuffers(1, &multisampleColor_);
    multisampleFramebuffer_ = 0;
    multisampleColor_ = 0;
    // Depth and stencil belonged with the multisampled colour.
    depthStencilTried_ = true;
}

void FramebufferGL::Resolve() {
    // There is nothing to resolve when draws went straight into the target.
    if (multisampleFramebuffer_ == 0) {
        return;
    }
    // Blits obey the scissor test; the resolve covers the whole target.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampleFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer_);
    glBlitFramebuffer(0, 0, size_.width, size_.height, 0, 0, size_.width, size_.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::unique_ptr<OffscreenFramebufferGL> OffscreenFramebufferGL::Create(const Size2i& size, const FramebufferDesc& desc) {
    std::unique_ptr<OffscreenFramebufferGL> framebuffer(new OffscreenFramebufferGL());
    // A texture name of 0 means the colour texture could not be made.
    framebuffer->color_ = std::make_unique<TextureObjectGL>(size.width, size.height, TextureFormat::RGBA8Alt,
                                                             TextureFilter::Linear, nullptr, false);
    if (framebuffer->color_->GetTexture() == 0) {
        return nullptr;
    }
    GLenum depthFormat = 0;
    // Stencil needs the combined 24/8 format, which also brings depth; depth alone uses a 16-bit
    // format.
    if (desc.stencil) {
        depthFormat = GL_DEPTH24_STENCIL8;
    } else if (desc.depth) {
        depthFormat = GL_DEPTH_COMPONENT16;
    }
    const Messages messages{"Failed to create texture for render target", "Failed to create RTV"};
    if (!framebuffer->Init(framebuffer->color_->GetTexture(), size, desc.samples, depthFormat, messages)) {
        return nullptr;
    }
    return framebuffer;
}

bool OffscreenFramebufferGL::Contains(const Rect2i& rect) const {
    const Size2i size = GetSize();
    // The sums are taken in 64 bits so x plus width cannot overflow. On a 100 x 50 framebuffer, x
    // 90 with width 10 fits, while x 91 with width 10 is rejected, as is any empty rect.
    const bool inside = rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
                        int64_t{rect.x} + rect.width <= size.width && int64_t{rect.y} + rect.height <= size.height;
    if (!inside) {
        log::Error("OffscreenFramebufferGL: region %s outside the framebuffer of %d x %d", rect, size.width,
                   size.height);
    }
    return inside;
}

void OffscreenFramebufferGL::CopyTo(TextureObject& target, const Rect2i& rect) {
    // Only GL textures can be copied into; any other TextureObject is skipped without a log.
    auto* texture = dynamic_cast<TextureObjectGL*>(&target);
    if (texture == nullptr || !Contains(rect)) {
        return;
    }
    texture->CopyFromFramebuffer(GetTargetFramebuffer(), rect);
}

void OffscreenFramebufferGL::ReadPixels(const Rect2i& rect, void* destination) {
    if (destination == nullptr || !Contains(rect)) {
        return;
    }
    // Row 0 is the top row, so the rows come out top first as they are.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GetTargetFramebuffer());
    // Rows in `destination` are packed tightly at width times 4 bytes, with no padding between
    // them.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (const uint32_t error = platform::TakeGLError(); error != GL_NO_ERROR) {
        platform::LogGLFailure("GetData", __LINE__, error, "Failed to map readback texture");
    }
}

std::unique_ptr<WindowFramebufferGL> WindowFramebufferGL::Create(platform::GLWindow& window,
                                                                 const FramebufferDesc& desc) {
    const GLuint backBuffer = window.GetBackBuffer();
    if (backBuffer == 0) {
        return nullptr;
    }
    std::unique_ptr<WindowFramebufferGL> framebuffer(new WindowFramebufferGL());
    // The window gets the combined 24/8 format whenever depth or stencil is asked for.
    const GLenum depthFormat = desc.depth || desc.stencil ? GL_DEPTH24_STENCIL8 : 0;
    const Messages messages{"Failed to create window msaa texture", "Failed to create window msaa rtv"};
    if (!framebuffer->Init(backBuffer, window.GetDrawableSize(), desc.samples, depthFormat, messages)) {
        return nullptr;
    }
    return framebuffer;
}

}  // namespace talvo::render
