/*
 * Creates a GL 2D texture and a sampler object for it, and keeps the two in step with the
 * texture's filter, wrap mode and mip chain. Pixels reach the texture in four ways: by upload, by
 * copy from a framebuffer, by blit from another native texture, or from NV12 video frames. An NV12
 * frame is uploaded into two plane textures and converted into the texture by GLBlitter. Every
 * path that changes level 0 regenerates the mips afterwards. The sampler for the other wrap mode
 * is made only when asked for, and the plane textures only on the first NV12 frame.
 */
#include "render/gl/TextureObjectGL.h"

#include <algorithm>
#include <cfloat>

#include "foundation/log/Log.h"
#include "render/gl/GLBlitter.h"
#include "platform/GLLog.h"
#include "render/gl/GLCodes.h"

namespace talvo::render {
namespace {

// Counts levels from full size down to one texel on the longer side, halving with integer
// division: for 300 x 120 the side runs 300, 150, 75, 37, 18, 9, 4, 2, 1, which gives 9 levels.
GLint MipLevelCount(int32_t width, int32_t height) {
    GLint levels = 1;
    for (int32_t side = std::max(width, height); side > 1; side /= 2) {
        ++levels;
    }
    return levels;
}

// Rows of uploads are tightly packed whatever their width.
void UseTightRows(GLint rowLength = 0) {
    // Alignment 1 lets each row start right after the previous one whatever its byte width. A row
    // length of 0 means each row is as long as the upload's width, while a positive value gives
    // the row length in pixels for strided sources.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
}

}  // namespace

// An unknown format or a failed creation leaves texture_ and sampler_ at 0. CopyFromFramebuffer,
// the Update methods and the sampler setters test for that 0 and then do nothing.
TextureObjectGL::TextureObjectGL(int32_t width, int32_t height, TextureFormat format, TextureFilter filter,
                                 const void* pixels, bool mipmapped)
    : TextureObject(width, height, format, filter, mipmapped) {
    if (!IsKnownFormat(format)) {
        return;
    }
    const GLTextureFormat gl = ToGLTextureFormat(format);
    // Clears any error left by earlier calls, so the check after creation sees only this texture's
    // errors.
    platform::TakeGLError();
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    UseTightRows();
    // Level 0 takes the caller's pixels in tightly packed rows; null pixels give storage of the
    // right size with no contents set.
    glTexImage2D(GL_TEXTURE_2D, 0, gl.internalFormat, width, height, 0, gl.format, gl.type, pixels);
    // The texture's own parameters serve when it has no sampler.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipmapped ? MipLevelCount(width, height) - 1 : 0);
    // MAX_LEVEL above is levels - 1 (8 for 300 x 120), so the chain ends at the last generated
    // level, or 0 for a single level. The min filter uses mips only when there are some, because a
    // mip filter on a one-level texture leaves it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (mipmapped) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // All of creation is checked at once. On any error the name is deleted, texture_ returns to 0
    // and no sampler is made.
    if (const uint32_t error = platform::TakeGLError(); error != GL_NO_ERROR) {
        platform::LogGLFailure("TextureObjectGL", __LINE__, error, "Failed to create texture");
        glDeleteTextures(1, &texture_);
        texture_ = 0;
        return;
    }
    // The sampler is made with the current wrap_. A failure leaves sampler_ at 0, and the
    // texture's own parameters then apply.
    sampler_ = CreateSampler(wrap_);
}

TextureObjectGL::~TextureObjectGL() {
    // When generation_ is no longer current, nothing is deleted. GL ignores zero names, so
    // textures and samplers never made need no separate test.
    if (!generation_.IsCurrent()) {
        return;
    }
    const GLuint textures[] = {texture_, luma_, chroma_};
    glDeleteTextures(3, textures);
    glDeleteSamplers(1, &sampler_);
    glDeleteSamplers(1, &otherWrapSampler_);
}

// Filter and wrap come from ApplySamplerParameters. The LOD range is left fully open, so the
// texture's MAX_LEVEL alone bounds which levels are read. On error the sampler is deleted and 0 is
// returned.
GLuint TextureObjectGL::CreateSampler(TextureWrap wrap) {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    ApplySamplerParameters(sampler, wrap);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, 0.0f);
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, -FLT_MAX);
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, FLT_MAX);
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    const GLfloat border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    if (const uint32_t error = platform::TakeGLError(); error != GL_NO_ERROR) {
        platform::LogGLFailure("TextureObjectGL", __LINE__, error, "Failed to create sampler state");
        glDeleteSamplers(1, &sampler);
        sampler = 0;
    }
    return sampler;
}

// Mip filtering is chosen only for a mipmapped texture: linear gives LINEAR_MIPMAP_LINEAR and
// nearest gives NEAREST_MIPMAP_NEAREST.
void TextureObjectGL::ApplySamplerParameters(GLuint sampler, TextureWrap wrapMode) {
    const bool linear = filter_ == TextureFilter::Linear;
    GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
    if (mipmapped_) {
        minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    // Every wrap mode other than Repeat maps to clamp-to-edge; R is set along with S and T.
    const GLint wrap = wrapMode == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap);
}

GLuint TextureObjectGL::GetSampler(TextureWrap wrap) {
    // Without an own sampler there is nothing to vary, so 0 comes back and the texture's
    // parameters apply.
    if (sampler_ == 0 || wrap == wrap_) {
        return sampler_;
    }
    if (otherWrapSampler_ == 0) {
        otherWrapSampler_ = CreateSampler(wrap);
    }
    // If making the other sampler failed, the own sampler stands in and the next call tries again.
    return otherWrapSampler_ != 0 ? otherWrapSampler_ : sampler_;
}

void TextureObjectGL::SetWrapMode(TextureWrap wrap) {
    if (sampler_ == 0) {
        return;
    }
    // wrap_ changes even for an unknown mode. An unknown mode then deletes the own sampler, and
    // after that this method and SetFilter return at once.
    wrap_ = wrap;
    // The other mode's sampler is made again for whichever mode is now the other one.
    glDeleteSamplers(1, &otherWrapSampler_);
    otherWrapSampler_ = 0;
    if (!IsKnownWrap(wrap)) {
        glDeleteSamplers(1, &sampler_);
        sampler_ = 0;
        return;
    }
    // The own sampler is set up again in place, so a handle already returned by GetSampler() keeps
    // working.
    ApplySamplerParameters(sampler_, wrap_);
}

void TextureObjectGL::SetFilter(TextureFilter filter) {
    if (sampler_ == 0) {
        return;
    }
    // filter_ is set before either sampler is set up again, because ApplySamplerParameters reads
    // it.
    filter_ = CheckedFilter(filter);
    ApplySamplerParameters(sampler_, wrap_);
    if (otherWrapSampler_ != 0) {
        // The other sampler gets the mode opposite to wrap_: Clamp when wrap_ is Repeat, otherwise
        // Repeat.
        ApplySamplerParameters(otherWrapSampler_, wrap_ == TextureWrap::Repeat ? TextureWrap::Clamp : TextureWrap::Repeat);
    }
}

// Rebuilds levels 1 and up from level 0 after a change to level 0; a one-level texture returns at
// once.
void TextureObjectGL::RegenerateMips() {
    if (!mipmapped_) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void TextureObjectGL::WriteRegion(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels) {
    const GLTextureFormat gl = ToGLTextureFormat(format_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Source rows are read at exactly `width` pixels each.
    UseTightRows();
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, gl.format, gl.type, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    RegenerateMips();
}

void TextureObjectGL::CopyFromFramebuffer(GLuint framebuffer, const Rect2i& rect) {
    if (texture_ == 0) {
        return;
    }
    // The region must fit within the texture's size, since it is written from the texture's origin
    // (0, 0).
    if (rect.width > width_ || rect.height > height_) {
        log::Error("TextureObjectGL::CopyFromFramebuffer: region %s larger than the texture of %d x %d", rect,
                   width_, height_);
        return;
    }
    // Binding the source to GL_READ_FRAMEBUFFER leaves the draw framebuffer untouched; both
    // bindings return to 0 afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, rect.x, rect.y, rect.width, rect.height);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    RegenerateMips();
}

void TextureObjectGL::UpdateFromTexture(NativeHandle source, TextureSourceKind sourceKind) {
    if (sourceKind != TextureSourceKind::Native) {
        log::Error("TextureObjectGL::UpdateFromTexture: unsupported texture type: %d", static_cast<int32_t>(sourceKind));
        return;
    }
    // A 0 source, or a texture that failed to create, is skipped without a message.
    if (texture_ == 0 || source == 0) {
        return;
    }
    GLBlitter::Get().BlitTexture(texture_, static_cast<GLuint>(source));
    RegenerateMips();
}

bool TextureObjectGL::CreateNV12Planes() {
    // luma_ is set only together with chroma_, so a non-zero luma_ means both planes exist.
    if (luma_ != 0) {
        return true;
    }
    platform::TakeGLError();
    GLuint planes[2] = {0, 0};
    glGenTextures(2, planes);
    // Chroma is half size on each axis with integer division: 1920 x 1080 gives 960 x 540. Luma
    // holds one byte per pixel (R8) and chroma holds interleaved pairs (RG8).
    const GLint sizes[2][2] = {{width_, height_}, {width_ / 2, height_ / 2}};
    const GLint formats[2][2] = {{GL_R8, GL_RED}, {GL_RG8, GL_RG}};
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, planes[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, formats[i][0], sizes[i][0], sizes[i][1], 0, formats[i][1], GL_UNSIGNED_BYTE,
                     nullptr);
        // One level and a non-mip min filter make each plane complete. The default min filter uses
        // mips and would leave a one-level plane incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // On error both names are deleted and luma_ stays 0, so the next frame tries again.
    if (const uint32_t error = platform::TakeGLError(); error != GL_NO_ERROR) {
        platform::LogGLFailure("UpdateFromNV12", __LINE__, error, "TextureObjectGL: failed to create nv12 planes");
        glDeleteTextures(2, planes);
        return false;
    }
    luma_ = planes[0];
    chroma_ = planes[1];
    return true;
}

void TextureObjectGL::UpdateFromNV12(const uint8_t* data, int32_t rowStride, bool fullRange, bool bt709) {
    if (texture_ == 0 || data == nullptr) {
        return;
    }
    // rowStride is bytes per luma row and must be even, because a chroma row of the same byte
    // length holds rowStride / 2 RG pairs.
    if (rowStride < width_ || rowStride % 2 != 0) {
        log::Error("TextureObjectGL::UpdateFromNV12: row stride %d does not fit a width of %d", rowStride, width_);
        return;
    }
    if (!CreateNV12Planes()) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, luma_);
    // UNPACK_ROW_LENGTH counts pixels: rowStride for one-byte luma and rowStride / 2 for two-byte
    // chroma. For 1280 x 720 with a stride of 1344, chroma starts 1344 * 720 = 967680 bytes in,
    // with rows of 672 pixels.
    UseTightRows(rowStride);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RED, GL_UNSIGNED_BYTE, data);
    glBindTexture(GL_TEXTURE_2D, chroma_);
    UseTightRows(rowStride / 2);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_ / 2, height_ / 2, GL_RG, GL_UNSIGNED_BYTE,
                    data + static_cast<size_t>(rowStride) * height_);
    // Resets the row length, so later uploads are not read with this frame's stride.
    UseTightRows();
    glBindTexture(GL_TEXTURE_2D, 0);
    // The blitter converts the two planes into texture_, passing on the range and matrix flags as
    // given.
    GLBlitter::Get().NV12ToRGBA(texture_, luma_, chroma_, fullRange, bt709);
    RegenerateMips();
}

}  // namespace talvo::render
