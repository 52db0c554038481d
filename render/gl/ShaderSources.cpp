/*
 * Maps shader ids to the embedded GLSL texts and, for pixel shaders, to the sampler names they
 * bind, with each table indexed by the id's numeric value. Every lookup checks the id's range
 * first, so an id outside a table yields null text or an empty set of sampler slots rather than
 * reading past the array.
 */
#include "render/gl/ShaderSources.h"

#include "render/gl/EmbeddedShaders.h"

namespace talvo::render {
namespace {

using namespace shaders;

// In the order of VertexShaderId.
const char* const kVertexShaders[kVertexShaderCount] = {
    kVsTextured,
    kVsTexturedColor,
    kVsLinearGradient,
    kVsGradientPosition,
    kVsTiledImage,
    kVsTiledBitmapFill,
    kVsBitmapFill,
    kVsColorTexcoord,
    kVsPosition,
    kVsClipSpace,
    kVsNonScalingStroke,
    kVsDashedLine,
    kVsDebugLines,
    kVsIndexedCompositing,
    kVsSpriteAa,
    kVsSpriteAaInterp,
};

// Keeps a pixel shader's text together with its sampler names, so that text and slots cannot drift
// apart between two parallel tables.
struct PixelShader {
    const char* text;
    SamplerSlots samplers;  // in the order the shader declares them
};

// In the order of PixelShaderId.
const PixelShader kPixelShaders[kPixelShaderCount] = {
    {kPsTexture, {{"u_texture"}}},
    {kPsTextureColorTransform, {{"u_texture"}}},
    {kPsVertexColorTexture, {{"u_texture"}}},
    {kPsBoxFilter, {{"u_texture"}}},
    {kPsLinearGradient, {{}}},
    {kPsRadialGradient, {{}}},
    {kPsRampGradient, {{"u_texture"}}},
    {kPsAlphaCutout, {{"u_texture"}}},
    {kPsAlphaMask, {{"u_texture"}}},
    {kPsSolidFill, {{}}},
    {kPsDashedLine, {{"u_texture"}}},
    {kPsVertexColor, {{}}},
    {kPsIndexedCompositing, {{"u_ref_texture", "u_delta_texture", "u_palette_texture"}}},
    {kPsBlur, {{"u_texture"}}},
    {kPsRoundRectImage, {{"u_texture"}}},
    {kPsPalettedImage, {{"u_imageTex", "u_paletteTex"}}},
    {kPsSpriteAa, {{"u_texture"}}},
    {kPsSpriteAaInterp, {{"u_texture"}}},
    {kPsMaskedImage, {{"u_texture", "u_mask"}}},
    {kPsChromaKey, {{"u_texture"}}},
    {kPsHorizontalMaskedBlur, {{"u_mask", "u_texture"}}},
    {kPsVerticalMaskedBlur, {{"u_texture"}}},
    {kPsGaussianBlur, {{"u_texture"}}},
    {kPsBoxBlur, {{"u_texture"}}},
    {kPsBackdropBlend, {{"u_texture", "u_backdrop"}}},
    {kPsColorMatrix, {{"u_texture"}}},
    {kPsGradientFilter, {{"u_texture", "u_ramp"}}},
    {kPsConvolution, {{"u_texture"}}},
};

// Turns an id into a table index, or -1 when it lies outside [0, count). For example, with count
// 16, id 15 gives 15, while id 16 or a negative id gives -1.
template <typename Id>
int32_t IndexIn(Id id, int32_t count) {
    const auto index = static_cast<int32_t>(id);
    return index >= 0 && index < count ? index : -1;
}

}  // namespace

const char* GetVertexShaderText(VertexShaderId id) {
    const int32_t index = IndexIn(id, kVertexShaderCount);
    // Null for an id outside the table, as the header promises.
    return index >= 0 ? kVertexShaders[index] : nullptr;
}

const char* GetPixelShaderText(PixelShaderId id) {
    const int32_t index = IndexIn(id, kPixelShaderCount);
    return index >= 0 ? kPixelShaders[index].text : nullptr;
}

const SamplerSlots& GetPixelShaderSamplers(PixelShaderId id) {
    // A function-local static, so the returned reference stays valid after the call;
    // value-initialisation makes all of its names null, the same as a shader that samples no
    // texture.
    static const SamplerSlots kNone{};
    const int32_t index = IndexIn(id, kPixelShaderCount);
    return index >= 0 ? kPixelShaders[index].samplers : kNone;
}

}  // namespace talvo::render
