#pragma once
// A 2D texture with its own sampler object. Row 0 is the top of the picture. Only a texture with a
// mip chain gets a mip filter: a one-level texture sampled with one would read black.

#include "platform/GL.h"
#include "render/backend/RenderBackend.h"
#include "render/gl/GLGeneration.h"

namespace talvo::render {

class TextureObjectGL final : public TextureObject {
public:
    TextureObjectGL(int32_t width, int32_t height, TextureFormat format, TextureFilter filter, const void* pixels,
                    bool mipmapped);
    ~TextureObjectGL() override;

    NativeHandle GetNativeTexture() const override { return texture_; }
    void UpdateFromTexture(NativeHandle source, TextureSourceKind sourceKind) override;
    void UpdateFromNV12(const uint8_t* data, int32_t rowStride, bool fullRange, bool bt709) override;
    void SetWrapMode(TextureWrap wrap) override;
    void SetFilter(TextureFilter filter) override;

    GLuint GetTexture() const { return texture_; }
    // 0 when the texture has none (an unknown wrap mode): the texture's own parameters apply.
    GLuint GetSampler() const { return sampler_; }
    // The sampler of the texture's filter with `wrap` instead of its own mode, made on first use;
    // the texture's own sampler when the modes agree.
    GLuint GetSampler(TextureWrap wrap);
    // Copies `rect` of the read framebuffer's colour to this texture's origin.
    void CopyFromFramebuffer(GLuint framebuffer, const Rect2i& rect);

private:
    void WriteRegion(int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels) override;
    GLuint CreateSampler(TextureWrap wrap);
    void ApplySamplerParameters(GLuint sampler, TextureWrap wrap);
    void RegenerateMips();
    bool CreateNV12Planes();

    GLGeneration generation_;
    GLuint texture_ = 0;
    GLuint sampler_ = 0;
    GLuint otherWrapSampler_ = 0;  // the wrap mode that is not the texture's own
    GLuint luma_ = 0;    // NV12 input, made on first use
    GLuint chroma_ = 0;
};

}  // namespace talvo::render
